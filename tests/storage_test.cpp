// Key/value storage: the key → file rule, refused keys, error texts, atomic and serialised writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "commands/storage/storage.hpp"
#include "test_support.hpp"

namespace corvane::storage {
namespace {

namespace fs = std::filesystem;

// Runs the storage functions against a real folder on disk and checks both what they return and
// which files they leave behind. gtest builds a new fixture for each test, so nothing carries over
// from one test to the next. Values go in through save_data or are planted with the test helpers,
// then come out through load_data or a raw file read, so the two sides check each other. Failures
// are compared as text: a prefix for the step that failed, then the reason.
class StorageTest : public ::testing::Test {
protected:
    // Must stay above dir: members are initialised in declaration order, and dir is built from
    // tmp.path().
    test::TempDir tmp;
    // Just a path; the folder is not created here. Tests that check fs::exists(dir) depend on it
    // being absent until something is saved.
    fs::path dir = tmp.path() / "corvane";
};

TEST_F(StorageTest, KeyToFileTable) {
    struct Case {
        const char* key;
        const char* file;  // relative to the data directory
    };
    // A key without a dot gets .json added, and a dot in any part stops that. So
    // "user_1/models/selected_model_id" gains the extension, "a..b" does not, and the empty key
    // becomes a file named .json.
    for (const Case& c : std::initializer_list<Case>{
             {"device_id.json", "device_id.json"},
             {"user_1/models/selected_model_id", "user_1/models/selected_model_id.json"},
             {"user_1/chat/conversations.json", "user_1/chat/conversations.json"},
             {"v1.2/data", "v1.2/data"},  // the "." in a folder name: no extension added
             {"", ".json"},
             {"a\\b\\c", "a/b/c.json"},  // both separators
             {"./x", "./x"},
             {"a..b", "a..b"},  // only a whole ".." part is refused
         }) {
        auto path = key_to_path(dir, c.key);
        ASSERT_TRUE(path) << c.key;
        // Both sides are normalised, so "./x" and "x" count as equal here and the row does not fix
        // whether the "." part is kept.
        EXPECT_EQ(path->lexically_normal(), (dir / c.file).lexically_normal()) << c.key;
    }
}

TEST_F(StorageTest, SaveLoadRoundTripAndOneFileForKeyAndKeyDotJson) {
    ASSERT_TRUE(save_data(dir, "user_1/models/selected_model_id", "\"abc\""));
    EXPECT_EQ(test::read_file(dir / "user_1/models/selected_model_id.json"), "\"abc\"");
    // The value comes back as a JSON string of five characters, quotes included: stored text is
    // not parsed as JSON.
    EXPECT_EQ(*load_data(dir, "user_1/models/selected_model_id.json"), json("\"abc\""));
    ASSERT_TRUE(save_data(dir, "user_1/models/selected_model_id.json", "x"));
    EXPECT_EQ(*load_data(dir, "user_1/models/selected_model_id"), json("x"));

    ASSERT_TRUE(save_data(dir, "", "empty key"));
    EXPECT_EQ(test::read_file(dir / ".json"), "empty key");
}

TEST_F(StorageTest, ValuesAreStoredByteForByte) {
    // The longer value goes first, so a write that did not drop the old content would leave its
    // tail behind "short".
    ASSERT_TRUE(save_data(dir, "k", "a much longer first value"));
    ASSERT_TRUE(save_data(dir, "k", "short"));
    EXPECT_EQ(test::read_file(dir / "k.json"), "short");
    ASSERT_TRUE(save_data(dir, "k", ""));
    EXPECT_EQ(fs::file_size(dir / "k.json"), 0u);
    EXPECT_EQ(*load_data(dir, "k"), json(""));  // empty file: "", not null

    // The value starts with a UTF-8 byte order mark, which must survive loading and not be
    // stripped.
    const std::string bom_cjk = "\xEF\xBB\xBF你好, 世界";
    ASSERT_TRUE(save_data(dir, "k", bom_cjk));
    EXPECT_EQ(*load_data(dir, "k"), json(bom_cjk));
}

TEST_F(StorageTest, MissingValuesAreNullAndCreateNothing) {
    // The star unwraps a successful result, so a missing value is a success holding null, not an
    // error.
    EXPECT_EQ(*load_data(dir, "nothing"), json(nullptr));
    EXPECT_EQ(*load_data(dir, "no/such/folder/key"), json(nullptr));
    EXPECT_EQ(*delete_data(dir, "nothing"), json(nullptr));
    EXPECT_FALSE(fs::exists(dir));
    // A file standing where a folder is expected also means "no such value".
    test::write_file(dir / "plain.txt", "x");
    // The dot in "plain.txt" keeps the key free of an added extension, so the lookup really goes
    // through the plain file.
    EXPECT_EQ(*load_data(dir, "plain.txt/inner"), json(nullptr));
}

TEST_F(StorageTest, ReadErrorsAreErrorsNotNull) {
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte, so the text turns
    // invalid after "ok".
    test::write_file(dir / "bin.dat", std::string("ok\xC3\x28", 4));
    EXPECT_EQ(load_data(dir, "bin.dat").error(), "读取文件失败: stream did not contain valid UTF-8");
    // The dot in the folder's name stops .json being added, so the load hits the folder itself.
    fs::create_directories(dir / "folder.d");
    EXPECT_EQ(load_data(dir, "folder.d").error(), "读取文件失败: Is a directory (os error 21)");
    // Root ignores permission bits, so for root the locked file would simply be read.
    if (::geteuid() != 0) {
        test::write_file(dir / "locked.json", "x");
        ::chmod((dir / "locked.json").c_str(), 0);
        EXPECT_EQ(load_data(dir, "locked").error(), "读取文件失败: Permission denied (os error 13)");
    }
}

TEST_F(StorageTest, RefusedKeysTouchNothing) {
    // Covers upward steps with both separators, absolute paths and drive prefixes. "a/.." is
    // refused too, although it would resolve to the data directory itself.
    for (const char* key : {"../outside", "a/../../outside", "a\\..\\b", "/etc/passwd", "\\server\\share", "C:\\x",
                            "c:relative", "..", "a/.."}) {
        // rfind with position 0 can match only at the start, which makes this a prefix test. The
        // three calls refuse the same key under their own prefixes.
        EXPECT_EQ(save_data(dir, key, "v").error().rfind("写入文件失败: ", 0), 0u) << key;
        EXPECT_EQ(load_data(dir, key).error().rfind("读取文件失败: ", 0), 0u) << key;
        EXPECT_EQ(delete_data(dir, key).error().rfind("删除文件失败: ", 0), 0u) << key;
    }
    // A NUL would cut the path short inside the system calls.
    const std::string nul_key("..\0x", 4);
    // The explicit length 4 keeps the NUL inside nul_key; cut at that byte, the key would read
    // "..".
    EXPECT_FALSE(save_data(dir, nul_key, "v"));
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_FALSE(fs::exists(tmp.path() / "outside"));
    EXPECT_FALSE(fs::exists(tmp.path() / "outside.json"));
}

TEST_F(StorageTest, SaveErrorTexts) {
    // A plain file stands where "file/inner" needs a folder, so the save fails while making
    // folders, before it writes a value.
    test::write_file(dir / "file", "x");
    auto blocked = save_data(dir, "file/inner", "v");
    EXPECT_TRUE(blocked.error().starts_with("创建目录失败: ")) << blocked.error();
    EXPECT_TRUE(blocked.error().ends_with(")") && blocked.error().find(" (os error ") != std::string::npos);
    // The key "adir" maps to adir.json, which is now a folder, so the write itself fails. Being
    // empty, that folder does not show up in the key list below.
    fs::create_directories(dir / "adir.json");
    EXPECT_EQ(save_data(dir, "adir", "v").error(), "写入文件失败: Is a directory (os error 21)");
    // The failed write left no temporary file behind.
    EXPECT_EQ(get_all_keys(dir), json::array({"file"}));
}

TEST_F(StorageTest, DeleteData) {
    ASSERT_TRUE(save_data(dir, "f/one", "1"));
    EXPECT_EQ(*delete_data(dir, "f/one"), json(nullptr));
    EXPECT_FALSE(fs::exists(dir / "f/one.json"));
    EXPECT_TRUE(fs::is_directory(dir / "f"));  // the folder stays
    EXPECT_EQ(get_all_keys(dir), json::array());
    fs::create_directories(dir / "sub.d");
    EXPECT_EQ(delete_data(dir, "sub.d").error(), "删除文件失败: Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(dir / "sub.d"));
}

TEST_F(StorageTest, GetAllKeysAndClearAllData) {
    EXPECT_EQ(get_all_keys(dir), json::array());
    EXPECT_EQ(*clear_all_data(dir), json(nullptr));  // nothing there: still null
    ASSERT_TRUE(save_data(dir, "device_id.json", "{}"));
    ASSERT_TRUE(save_data(dir, "user_1/chat/conversations", "[]"));
    ASSERT_TRUE(save_data(dir, "user_1/models/models", "[]"));
    auto keys = get_all_keys(dir).get<std::vector<std::string>>();
    // Directory iteration has no fixed order, so the keys are sorted before comparing.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"device_id.json", "user_1/chat/conversations.json",
                                              "user_1/models/models.json"}));
    // Every listed key is one load_data accepts.
    for (auto& k : keys) EXPECT_TRUE(load_data(dir, k)->is_string()) << k;
    EXPECT_EQ(*clear_all_data(dir), json(nullptr));
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_EQ(get_all_keys(dir), json::array());
    // Clearing removed the data directory itself, so this save has to create it again.
    ASSERT_TRUE(save_data(dir, "again", "1"));
    EXPECT_TRUE(fs::exists(dir / "again.json"));
}

TEST_F(StorageTest, OverlappingWritesOfOneKeyLeaveOneWholeValue) {
    // Two values of 1 MiB, each one repeated letter: a partial read or a mix of two writes equals
    // neither.
    const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    // Saved before the reader starts, so a null seen later means the file vanished during a
    // replacement and is counted as torn.
    ASSERT_TRUE(save_data(dir, "shared", a));
    std::thread reader([&] {
        while (!stop) {
            auto v = load_data(dir, "shared");
            if (!v || !v->is_string()) {
                ++torn;
                continue;
            }
            const auto& s = v->get_ref<const std::string&>();
            if (s != a && s != b) ++torn;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&, w] {
            // Neighbouring writers start with opposite values: at i = 0 writers 0 and 2 save b
            // while 1 and 3 save a, and each then alternates.
            for (int i = 0; i < 20; ++i) ASSERT_TRUE(save_data(dir, "shared", (w + i) % 2 ? a : b));
        });
    for (auto& t : writers) t.join();
    // Set after the writers are joined, so the reader runs through the whole contest; without it
    // reader.join() would not return.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    auto last = test::read_file(dir / "shared.json");
    EXPECT_TRUE(last == a || last == b);
    EXPECT_EQ(get_all_keys(dir), json::array({"shared.json"}));  // no temporary files left
}

}  // namespace
}  // namespace corvane::storage

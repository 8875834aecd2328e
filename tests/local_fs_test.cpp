// list_directory and get_local_data_path.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "commands/local_fs/known_folder_paths.hpp"
#include "commands/local_fs/list_directory.hpp"
#include "commands/local_fs/local_files.hpp"
#include "core/read_file.hpp"
#include "test_support.hpp"

namespace corvane::local_fs {
namespace {

namespace fs = std::filesystem;

// Runs the local file commands against real files in temporary directories: listing a folder,
// finding the user's known folders, and reading, writing, creating and deleting. Successful
// results are unwrapped with *, failures are compared by their full message, including the
// system's error number. Two helpers support the listing tests: one gives an entry a fixed time,
// the other finds an entry by name so that no test depends on the order of the listing. The known
// folder tests change environment variables of the whole process, so nothing else may rely on
// those meanwhile.
void set_mtime(const fs::path& p, time_t sec, suseconds_t usec) {
    // The first time is the access time and the second the modification time; both get the same
    // value.
    timeval times[2] = {{sec, usec}, {sec, usec}};
    // lutimes sets the time of a link itself instead of its target's. A failed ASSERT leaves only
    // this helper, and the calling test runs on.
    ASSERT_EQ(::lutimes(p.c_str(), times), 0);
}

// Points into list, so the result is valid only while list lives unchanged; nullptr when no entry
// has the name.
const json* entry(const json& list, const std::string& name) {
    for (const auto& e : list)
        if (e["name"] == name) return &e;
    return nullptr;
}

TEST(ListDirectory, Entries) {
    test::TempDir tmp;
    const auto d = tmp.path();
    test::write_file(d / "a.txt", "hello");
    fs::create_directories(d / "sub");
    test::write_file(d / "sub" / "inner", "x");
    fs::create_symlink(d / "sub", d / "link-to-dir");
    fs::create_symlink(d / "missing", d / "dangling");
    set_mtime(d / "a.txt", 1, 900000);  // 1970-01-01T00:00:01.9Z
    test::write_file(d / "old", "");
    // Has to come after the write, which would set the time to now again.
    set_mtime(d / "old", -100, 0);

    auto list = list_directory(d.string());
    ASSERT_TRUE(list) << list.error();
    // The five are a.txt, sub, link-to-dir, dangling and old.
    ASSERT_EQ(list->size(), 5u);  // no "." or "..", nothing from below "sub"

    const json* a = entry(*list, "a.txt");
    ASSERT_TRUE(a);
    // The texts are compared rather than the values, so a changed order of members fails as well.
    // The time of 1.9 seconds comes out as 1: the fraction is cut, not rounded.
    EXPECT_EQ(a->dump(), json({{"name", "a.txt"},
                               {"path", (d / "a.txt").string()},
                               {"is_file", true},
                               {"is_dir", false},
                               {"size", 5},
                               {"modified", 1}})
                             .dump());  // members in their order
    const json* sub = entry(*list, "sub");
    EXPECT_EQ((*sub)["is_dir"], true);
    EXPECT_EQ((*sub)["is_file"], false);
    // Folders report 0, not the size the file system keeps for the directory itself.
    EXPECT_EQ((*sub)["size"], 0);
    EXPECT_EQ((*entry(*list, "link-to-dir"))["is_dir"], true);  // examined at its target
    // The target is missing, so the link is neither file nor folder, yet it is still listed.
    const json* dangling = entry(*list, "dangling");
    EXPECT_EQ((*dangling)["is_file"], false);
    EXPECT_EQ((*dangling)["is_dir"], false);
    EXPECT_TRUE((*entry(*list, "old"))["modified"].is_null());  // before 1970

    // With and without a trailing separator the entry paths are the same.
    auto slashed = list_directory(d.string() + "/");
    ASSERT_TRUE(slashed);
    EXPECT_EQ((*entry(*slashed, "a.txt"))["path"], (d / "a.txt").string());
}

TEST(ListDirectory, Errors) {
    test::TempDir tmp;
    // An empty folder gives an empty array, not null and not an error.
    EXPECT_EQ(*list_directory(tmp.path().string()), json::array());
    const auto file = tmp.path() / "f";
    test::write_file(file, "x");
    EXPECT_EQ(list_directory(file.string()).error(), "路径不是目录: " + file.string());
    const auto missing = (tmp.path() / "nope").string();
    EXPECT_EQ(list_directory(missing).error(), "目录不存在: " + missing);
    // Root may read a folder whatever its mode, so as root the expected failure would not occur.
    if (::geteuid() != 0) {
        fs::create_directories(tmp.path() / "closed");
        ::chmod((tmp.path() / "closed").c_str(), 0);
        EXPECT_EQ(list_directory((tmp.path() / "closed").string()).error(),
                  "读取目录失败: Permission denied (os error 13)");
    }
}

TEST(ListDirectory, NamesThatAreNotUtf8GetReplacementCharacters) {
    test::TempDir tmp;
    test::write_file(tmp.path() / "bad\xff.txt", "x");
    auto list = list_directory(tmp.path().string());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    // File names on Linux are plain bytes, but JSON text must be UTF-8. The lone 0xFF is replaced
    // by U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ((*list)[0]["name"], "bad\xEF\xBF\xBD.txt");
    (void)(*list).dump();  // serialisable
}

TEST(KnownFolders, LocalDataPathIsTheDataHome) {
    test::ScopedXdg xdg;
    EXPECT_EQ(*get_local_data_path(), json(xdg.data_home().string()));
    ::setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
    auto fallback = get_local_data_path();
    ASSERT_TRUE(fallback);
    // Only the ending is compared, because the part before it depends on the home directory of
    // whoever runs the test.
    EXPECT_TRUE(fallback->get<std::string>().ends_with("/.local/share"));
}

TEST(KnownFolders, UserDirectoriesFromUserDirsReadAtEveryCall) {
    test::ScopedXdg xdg;
    // Copied into a string at once: the pointer from getenv may no longer be valid after setenv
    // changes the variable.
    const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", xdg.root().c_str(), 1);
    const std::string home = xdg.root().string();
    EXPECT_EQ(*get_desktop_path(), json(home + "/Desktop"));  // no table: xdg-user-dirs' defaults
    EXPECT_EQ(*get_downloads_path(), json(home + "/Downloads"));
    EXPECT_EQ(*get_documents_path(), json(home + "/Documents"));
    // Written after the first three calls on purpose: the answers below must change within the
    // same process, so a table cached at first use would fail.
    test::write_file(xdg.root() / "config/user-dirs.dirs",
                     "# written by xdg-user-dirs-update\n"
                     "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n"
                     "XDG_DOWNLOAD_DIR=\"/srv/下载\"\n"
                     "XDG_DOCUMENTS_DIR=\"$HOME/old\"\n"
                     "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n");
    EXPECT_EQ(*get_desktop_path(), json(home + "/桌面"));
    // An absolute path is taken as it stands, whereas a leading $HOME is replaced.
    EXPECT_EQ(*get_downloads_path(), json("/srv/下载"));
    EXPECT_EQ(*get_documents_path(), json(home + "/My \"Docs\""));  // the last line wins, escapes undone
    ::setenv("HOME", saved_home.c_str(), 1);
}

// Above the limit a sparse file is refused by its size alone (its zeros would read as text). At the limit
// plain text answers whole; control characters count as the escapes the answer carries them as.
TEST(LocalFiles, ReadRefusesFilesAboveTheLimit) {
    test::TempDir tmp;
    const auto file = tmp.path() / "big.txt";
    const std::string limit = "超过可读取的上限 268435456 字节（256 MiB）";
    // Empties the file and then grows it with truncate, so the new range is a hole that reads as
    // zeros and needs hardly any disk space.
    const auto sparse = [&](std::uint64_t size) {
        test::write_file(file, "");
        EXPECT_EQ(::truncate(file.c_str(), static_cast<off_t>(size)), 0);
        return read_local_file(file.string());
    };
    auto refused = sparse(kMaxReadFileBytes + 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "读取文件失败: 文件大小 268435457 字节，" + limit);
    // 268435456 / 6 is 44739242, so the file holds 44739243 zeros. At six bytes each, plus two
    // quotes, the JSON text has 268435460 bytes, although the file itself is far below the limit.
    refused = sparse(kMaxReadFileBytes / 6 + 1);  // "\u0000" each, two quotes
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "读取文件失败: 文件的文本写成 JSON 文本（控制字符转义）有 268435460 字节，" + limit);

    // Plain text up to the limit, quotes (two bytes each) and line feeds included.
    std::string text(kMaxReadFileBytes - 5, 'a');
    // Three characters that each double when escaped: the text is 5 bytes short of the limit, the
    // escapes add 3 and the enclosing quotes 2, which lands exactly on it.
    text.replace(0, 3, "\"\n\"");
    test::write_file(file, text);
    auto whole = read_local_file(file.string());
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(whole->dump().size(), kMaxReadFileBytes);
    EXPECT_EQ(whole->get_ref<const std::string&>(), text);
    text.clear();
    // clear() alone keeps the capacity, here about 256 MiB, while the test goes on.
    text.shrink_to_fit();

    int err = 0;
    test::write_file(file, "0123456789");
    // The limit is inclusive: ten bytes fail with a limit of 9 and pass with 10.
    EXPECT_FALSE(read_whole_file(file, text, err, 9));
    EXPECT_EQ(err, EFBIG);
    text.clear();
    EXPECT_TRUE(read_whole_file(file, text, err, 10));
    EXPECT_EQ(text, "0123456789");
}

TEST(LocalFiles, ReadWriteCreate) {
    test::TempDir tmp;
    const auto file = tmp.path() / "new/deep/a.txt";
    EXPECT_EQ(*write_local_file(file.string(), "\xEF\xBB\xBF第一\r\n"), json(nullptr));  // parents created
    EXPECT_EQ(*read_local_file(file.string()), json("\xEF\xBB\xBF第一\r\n"));            // unchanged, BOM kept
    EXPECT_EQ(*write_local_file(file.string(), ""), json(nullptr));
    EXPECT_EQ(*read_local_file(file.string()), json(""));

    EXPECT_EQ(*create_local_directory((tmp.path() / "d1/d2").string()), json(nullptr));
    EXPECT_EQ(*create_local_directory((tmp.path() / "d1/d2/").string()), json(nullptr));  // exists: fine
    EXPECT_TRUE(fs::is_directory(tmp.path() / "d1/d2"));

    const auto binary = tmp.path() / "b.bin";
    // The length is needed because the last of the three bytes is a NUL, which would otherwise end
    // the string.
    test::write_file(binary, std::string("\xff\xfe\x00", 3));
    const auto missing = (tmp.path() / "gone").string();
    // Cut at the NUL, the path would name a.txt, which exists; the commands must treat the full
    // text as the name.
    const std::string nul(file.string() + std::string("\0x", 2));
    struct Case {
        Result<json> got;
        std::string want;
    };
    // The commands run while the list is being built, in its order; the loop only compares. A path
    // with a NUL counts as missing when read, but as an invalid argument when written.
    for (const auto& [got, want] : std::vector<Case>{
             {read_local_file(missing), "文件不存在: " + missing},
             {read_local_file(tmp.path().string()), "路径不是文件: " + tmp.path().string()},
             {read_local_file(binary.string()), "读取文件失败: stream did not contain valid UTF-8"},
             {read_local_file(nul), "文件不存在: " + nul},
             {write_local_file((binary / "x").string(), "x"), "创建目录失败: Not a directory (os error 20)"},
             {write_local_file(tmp.path().string(), "x"), "写入文件失败: Is a directory (os error 21)"},
             {write_local_file(nul, "x"), "写入文件失败: Invalid argument (os error 22)"},
             {create_local_directory(binary.string()), "创建目录失败: Not a directory (os error 20)"},
             {create_local_directory((binary / "x").string()), "创建目录失败: Not a directory (os error 20)"},
             {delete_local_file(missing), "文件不存在: " + missing},
         }) {
        ASSERT_FALSE(got) << want;
        EXPECT_EQ(got.error(), want);
    }
    EXPECT_EQ(test::read_file(file), "");  // the NUL path named no other file
}

TEST(LocalFiles, DeleteRemovesFilesTreesAndLinksButNeverWhatALinkPointsTo) {
    test::TempDir tmp;
    const auto outside = tmp.path() / "outside";
    test::write_file(outside / "keep.txt", "keep");
    const auto tree = tmp.path() / "tree";
    test::write_file(tree / "a.txt", "a");
    test::write_file(tree / "sub/b.txt", "b");
    fs::create_symlink(outside, tree / "sub/to-outside");
    fs::create_symlink(outside / "keep.txt", tree / "to-file");
    fs::create_symlink(outside, tmp.path() / "dir-link");

    EXPECT_EQ(*delete_local_file((tree / "a.txt").string()), json(nullptr));
    EXPECT_FALSE(fs::exists(tree / "a.txt"));
    EXPECT_EQ(*delete_local_file((tree / "to-file").string()), json(nullptr));
    EXPECT_EQ(*delete_local_file((tmp.path() / "dir-link").string() + "/"), json(nullptr));  // the link goes
    // Asks about the link itself; the folder it pointed to is still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.path() / "dir-link")));
    // sub/to-outside is still in the tree, so the recursive delete meets a link to a folder and
    // must remove just the link.
    EXPECT_EQ(*delete_local_file(tree.string()), json(nullptr));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(test::read_file(outside / "keep.txt"), "keep");
}

}  // namespace
}  // namespace corvane::local_fs

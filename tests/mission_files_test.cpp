// Mission files: the folder, atomic saves, loading that survives bad files, deleting only plain names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "mission_storage/mission_files.hpp"
#include "test_support.hpp"

namespace corvane::mission_storage {
namespace {

namespace fs = std::filesystem;

// Builds the smallest mission these tests need. Only the id, which names the file, and the
// creation time, which sets the load order, differ between calls; the other values are fillers.
Mission mission(std::string id, std::int64_t created_at) {
    Mission m;
    m.id = std::move(id);
    m.name = "n";
    m.conversation_id = "c";
    m.trigger = {TriggerType::Interval, std::nullopt, 60};
    m.workflow.prompt = "p";
    m.created_at = created_at;
    return m;
}

class MissionFilesTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with its own ScopedXdg.
    test::ScopedXdg xdg;
    // Only computes the path and creates nothing, so a test can use it to check whether the code
    // under test made the folder.
    fs::path dir() const { return xdg.data_dir() / "user_dev" / "missions"; }
};

TEST_F(MissionFilesTest, LoadingAFreshDeviceCreatesTheFolder) {
    auto loaded = load_all_missions("dev");
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(loaded->empty());
    EXPECT_TRUE(fs::is_directory(dir()));
    // An empty device id is accepted and leaves just the prefix, "user_", as the folder name.
    ASSERT_TRUE(get_missions_dir(""));
    EXPECT_TRUE(fs::is_directory(xdg.data_dir() / "user_" / "missions"));
}

TEST_F(MissionFilesTest, SaveReplacesTheWholeFileAndLeavesNoTemporary) {
    Mission m = mission("m1", 5);
    // The first version is far longer than the second, so writing over the old bytes without
    // truncating would leave a tail of x's behind.
    m.description = std::string(5000, 'x');
    ASSERT_TRUE(save_mission_file("dev", m));
    m.description = "short";
    ASSERT_TRUE(save_mission_file("dev", m));
    EXPECT_EQ(test::read_file(dir() / "m1.json"), *to_file_text(m));
    // A temporary file left beside m1.json would make this count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 1);
}

TEST_F(MissionFilesTest, BadFilesNeverStopTheOthers) {
    // Saved in neither ascending nor descending order of time, so the newest-first result below
    // has to come from sorting.
    ASSERT_TRUE(save_mission_file("dev", mission("old", 100)));
    ASSERT_TRUE(save_mission_file("dev", mission("new", 300)));
    ASSERT_TRUE(save_mission_file("dev", mission("mid", 200)));
    const std::string valid = *to_file_text(mission("extra", 50));
    test::write_file(dir() / "brace.json", "{");
    test::write_file(dir() / "bom.json", "\xEF\xBB\xBF" + valid);
    test::write_file(dir() / "legacy.json", "{\"name\": \"\xC8\xD5\xB1\xA8\"}");  // not UTF-8
    // This file and the next two hold valid text, so only their names can exclude them: a wrong
    // extension, one in the wrong case, and a bare ".json", which std::filesystem treats as a stem
    // without an extension.
    test::write_file(dir() / "b.txt", valid);
    test::write_file(dir() / "c.JSON", valid);
    test::write_file(dir() / ".json", valid);
    fs::create_directories(dir() / "folder.json");
    test::write_file(dir() / "locked.json", valid);
    ::chmod((dir() / "locked.json").c_str(), 0);
    // A file's name is not its mission's id.
    test::write_file(dir() / "a.json", *to_file_text(mission("b", 150)));

    auto loaded = load_all_missions("dev");
    ASSERT_TRUE(loaded) << loaded.error();
    std::vector<std::string> ids;
    for (const auto& m : *loaded) ids.push_back(m.id);
    // Newest first: 300, 200, 150, 100. The rejected files share the id "extra", so accepting one
    // of them would show up here.
    std::vector<std::string> expected = {"new", "mid", "b", "old"};
    if (::geteuid() == 0) expected.push_back("extra");  // root reads the locked file all the same
    EXPECT_EQ(ids, expected);
    EXPECT_TRUE(fs::exists(dir() / "brace.json"));  // skipped, not removed
}

TEST_F(MissionFilesTest, EqualCreationTimesKeepTheListingOrder) {
    for (const char* id : {"x1", "x2", "x3"}) ASSERT_TRUE(save_mission_file("dev", mission(id, 7)));
    std::vector<std::string> listed;
    // Directory order is unspecified, so the expected order is read from the folder itself. With
    // all times equal to 7, only a stable sort keeps it.
    for (const auto& e : fs::directory_iterator(dir())) listed.push_back(e.path().stem().string());
    auto missions = load_all_missions("dev");
    ASSERT_TRUE(missions);
    std::vector<std::string> loaded;
    for (const auto& m : *missions) loaded.push_back(m.id);
    EXPECT_EQ(loaded, listed);
}

TEST_F(MissionFilesTest, DeleteRemovesOnlyPlainNamesInTheFolder) {
    ASSERT_TRUE(save_mission_file("dev", mission("m1", 1)));
    test::write_file(xdg.data_dir() / "user_dev" / "secret.json", "keep");
    test::write_file(xdg.data_dir() / "user_dev" / "missions" / "x" / "y.json", "keep");
    // Refused names and a missing file all count as success, so the caller can't tell them from a
    // real deletion. What matters is that the two "keep" files survive.
    for (const char* id : {"", ".", "..", "../secret", "..\\secret", "/etc/passwd", "x/y", "c:y", "no-such-mission"})
        EXPECT_TRUE(delete_mission_file("dev", id)) << id;
    EXPECT_TRUE(fs::exists(xdg.data_dir() / "user_dev" / "secret.json"));
    EXPECT_TRUE(fs::exists(dir() / "x" / "y.json"));
    EXPECT_TRUE(delete_mission_file("dev", "m1"));
    EXPECT_FALSE(fs::exists(dir() / "m1.json"));
    // The name is plain but belongs to an empty directory. std::filesystem::remove would delete
    // that, whereas this call must report an error.
    fs::create_directories(dir() / "d.json");
    auto removed = delete_mission_file("dev", "d");
    ASSERT_FALSE(removed);
    EXPECT_TRUE(removed.error().starts_with("删除文件失败: ")) << removed.error();
}

TEST_F(MissionFilesTest, DeviceIdsThatAreNotOneFolderNameAreRefused) {
    // The explicit length 3 keeps the embedded NUL; without it the string would end after "a" and
    // be a valid id.
    for (const std::string& device :
         {std::string("../x"), std::string("a/b"), std::string("a\\b"), std::string("c:"), std::string("a\0b", 3)}) {
        auto dir = get_missions_dir(device);
        ASSERT_FALSE(dir) << device;
        EXPECT_EQ(dir.error(), kInvalidDeviceId);
    }
    EXPECT_EQ(save_mission_file("../x", mission("m", 1)).error(), kInvalidDeviceId);
    EXPECT_FALSE(fs::exists(xdg.data_dir() / "x"));
    EXPECT_TRUE(get_missions_dir(".."));  // "user_.." is one plain folder name
    EXPECT_TRUE(fs::is_directory(xdg.data_dir() / "user_.." / "missions"));
}

TEST_F(MissionFilesTest, UnwritableFolderGivesTheDirectoryError) {
    fs::create_directories(xdg.data_dir());
    // A regular file in the way makes directory creation fail even for root, whom permission bits
    // would not stop.
    test::write_file(xdg.data_dir() / "user_dev", "a file where the folder should be");
    auto dir = get_missions_dir("dev");
    ASSERT_FALSE(dir);
    EXPECT_TRUE(dir.error().starts_with("创建目录失败: ")) << dir.error();
    // Saving passes the folder error on unchanged.
    EXPECT_EQ(save_mission_file("dev", mission("m", 1)).error(), dir.error());
}

}  // namespace
}  // namespace corvane::mission_storage

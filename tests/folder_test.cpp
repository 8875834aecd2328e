// delete_folder: removes trees below the data directory and nothing outside it.
#include <gtest/gtest.h>

#include "commands/folder/delete_folder.hpp"
#include "test_support.hpp"

namespace corvane::folder {
namespace {

namespace fs = std::filesystem;

TEST(DeleteFolder, RemovesTreeAndLeavesFilesAndMissingPathsAlone) {
    test::TempDir tmp;
    const auto dir = tmp.path() / "corvane";
    test::write_file(dir / "user_1/chat/messages/c1/messages.json", "[]");
    test::write_file(dir / "user_1/chat/messages/c1/deep/x.json", "[]");
    test::write_file(dir / "user_1/chat/conversations.json", "[]");

    EXPECT_EQ(*delete_folder(dir, "user_1/chat/messages/c1"), json(nullptr));
    EXPECT_FALSE(fs::exists(dir / "user_1/chat/messages/c1"));
    EXPECT_TRUE(fs::exists(dir / "user_1/chat/messages"));
    EXPECT_EQ(*delete_folder(dir, "user_1\\chat\\messages"), json(nullptr));  // either separator
    EXPECT_FALSE(fs::exists(dir / "user_1/chat/messages"));

    EXPECT_EQ(*delete_folder(dir, "user_1/chat/conversations.json"), json(nullptr));  // a file: left alone
    EXPECT_TRUE(fs::exists(dir / "user_1/chat/conversations.json"));
    EXPECT_EQ(*delete_folder(dir, "no/such/folder"), json(nullptr));
}

TEST(DeleteFolder, ConfinedToTheDataDirectory) {
    test::TempDir tmp;
    const auto dir = tmp.path() / "corvane";
    fs::create_directories(dir / "inside");
    fs::create_directories(tmp.path() / "outside");
    const std::string nul_path("..\0", 3);
    for (const std::string& path : {std::string("../outside"), std::string("inside/../../outside"),
                                   std::string("..\\outside"), (tmp.path() / "outside").string(),
                                   std::string("\\outside"), std::string("C:\\Windows"), std::string("d:outside"),
                                   std::string(".."), nul_path}) {
        auto r = delete_folder(dir, path);
        ASSERT_FALSE(r) << path;
        EXPECT_TRUE(r.error().starts_with("删除文件夹失败: ")) << r.error();
    }
    EXPECT_TRUE(fs::exists(tmp.path() / "outside"));
    EXPECT_TRUE(fs::exists(dir / "inside"));
}

}  // namespace
}  // namespace corvane::folder

// list_directory and get_local_data_path.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "commands/local_fs/known_folder_paths.hpp"
#include "commands/local_fs/list_directory.hpp"
#include "test_support.hpp"

namespace corvane::local_fs {
namespace {

namespace fs = std::filesystem;

void set_mtime(const fs::path& p, time_t sec, suseconds_t usec) {
    timeval times[2] = {{sec, usec}, {sec, usec}};
    ASSERT_EQ(::lutimes(p.c_str(), times), 0);
}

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
    set_mtime(d / "old", -100, 0);

    auto list = list_directory(d.string());
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->size(), 5u);  // no "." or "..", nothing from below "sub"

    const json* a = entry(*list, "a.txt");
    ASSERT_TRUE(a);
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
    EXPECT_EQ((*sub)["size"], 0);
    EXPECT_EQ((*entry(*list, "link-to-dir"))["is_dir"], true);  // examined at its target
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
    EXPECT_EQ(*list_directory(tmp.path().string()), json::array());
    const auto file = tmp.path() / "f";
    test::write_file(file, "x");
    EXPECT_EQ(list_directory(file.string()).error(), "路径不是目录: " + file.string());
    const auto missing = (tmp.path() / "nope").string();
    EXPECT_EQ(list_directory(missing).error(), "目录不存在: " + missing);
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
    EXPECT_EQ((*list)[0]["name"], "bad\xEF\xBF\xBD.txt");
    (void)(*list).dump();  // serialisable
}

TEST(KnownFolders, LocalDataPathIsTheDataHome) {
    test::ScopedXdg xdg;
    EXPECT_EQ(*get_local_data_path(), json(xdg.data_home().string()));
    ::setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
    auto fallback = get_local_data_path();
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(fallback->get<std::string>().ends_with("/.local/share"));
}

}  // namespace
}  // namespace corvane::local_fs

// The folder commands: trees below the data directory and nothing outside it; the folder export.
#include <gtest/gtest.h>

#include "commands/folder/delete_folder.hpp"
#include "commands/folder/download_folder.hpp"
#include "commands/folder/folder_tree.hpp"
#include "platform/scripted_dialogs.hpp"
#include "test_support.hpp"

namespace corvane::folder {
namespace {

namespace fs = std::filesystem;
using platform::ScriptedDialogs;

// A data directory with one stored file, and a folder beside it that must never be touched.
struct DataDir {
    // tmp comes first because dir and outside are built from its path, and members are initialised
    // in the order of their declaration.
    test::TempDir tmp;
    fs::path dir = tmp.path() / "corvane";
    fs::path outside = tmp.path() / "outside";
    DataDir() {
        // Nothing has created dir or outside before this, so the fixture counts on write_file
        // making missing parent folders.
        test::write_file(dir / "device_id.json", "{}");
        test::write_file(outside / "keep.txt", "keep");
        fs::create_directories(dir / "user_1");
        fs::create_symlink(outside, dir / "user_1" / "link");  // a link leading out of the tree
    }
    void expect_untouched() const {
        EXPECT_EQ(test::read_file(outside / "keep.txt"), "keep");
        // Counting the entries catches a stray new file or folder in outside, which the check of
        // keep.txt alone would let through.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
        EXPECT_TRUE(fs::exists(dir / "device_id.json"));
    }
};

TEST(DeleteFolder, NeverRemovesTheDataDirectoryItself) {
    DataDir d;
    // Different spellings of the data directory: nothing at all, a dot, and dots with either
    // separator. "/." belongs here in spite of its leading slash and gets the same message.
    for (const char* path : {"", ".", "./", "/.", ".\\", "./."}) {
        auto r = delete_folder(d.dir, path);
        ASSERT_FALSE(r) << path;
        EXPECT_EQ(r.error(), "删除文件夹失败: 不能删除数据目录本身") << path;
    }
    d.expect_untouched();
}

TEST(DeleteFolder, RemovesTreeAndLeavesFilesAndMissingPathsAlone) {
    DataDir d;
    test::write_file(d.dir / "user_1/chat/messages/c1/messages.json", "[]");
    test::write_file(d.dir / "user_1/chat/messages/c1/deep/x.json", "[]");
    test::write_file(d.dir / "user_1/chat/conversations.json", "[]");
    // A link out of the tree, deep below the folder that is deleted next: a recursive delete that
    // followed it would take keep.txt along.
    fs::create_symlink(d.outside, d.dir / "user_1/chat/messages/c1/deep/out");

    EXPECT_EQ(*delete_folder(d.dir, "user_1/chat/messages/c1"), json(nullptr));
    EXPECT_FALSE(fs::exists(d.dir / "user_1/chat/messages/c1"));
    EXPECT_TRUE(fs::exists(d.dir / "user_1/chat/messages"));
    EXPECT_EQ(*delete_folder(d.dir, "user_1\\chat\\messages"), json(nullptr));  // either separator
    EXPECT_FALSE(fs::exists(d.dir / "user_1/chat/messages"));

    EXPECT_EQ(*delete_folder(d.dir, "user_1/chat/conversations.json"), json(nullptr));  // a file: left alone
    EXPECT_TRUE(fs::exists(d.dir / "user_1/chat/conversations.json"));
    // A missing folder counts as done and answers null just as a real deletion does.
    EXPECT_EQ(*delete_folder(d.dir, "no/such/folder"), json(nullptr));
    // A link to a folder goes as the link, also when written with a trailing separator.
    EXPECT_EQ(*delete_folder(d.dir, "user_1/link/"), json(nullptr));
    // symlink_status looks at the entry and not at its target, so a link left behind would be
    // noticed even if its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(d.dir / "user_1/link")));
    d.expect_untouched();
}

// Every argument that is a path relative to the data directory refuses the same paths, with its
// command's own prefix, and creates or removes nothing outside.
TEST(FolderCommands, OneConfinementForEveryPathArgument) {
    DataDir d;
    test::write_file(d.dir / "user_1/knowledge/f1/doc_a.txt", "a");
    // The length is given because the text holds a NUL: six characters, the NUL, a slash and x
    // make 9 bytes. Read as a C string it would end at "user_1", a folder that exists.
    const std::string nul_path("user_1\0/x", 9);
    const std::vector<std::string> refused{"../outside",
                                           "user_1/../../outside",
                                           "..\\outside",
                                           d.outside.string(),
                                           "/outside",
                                           "\\outside",
                                           "C:\\Windows",
                                           "d:outside",
                                           "..",
                                           nul_path,
                                           "user_1/link/new",  // through a link that leads out
                                           "user_1/link"};
    struct Case {
        // Shown in failure messages, and also searched for "create" and "write" to decide which
        // cases must refuse the bare link.
        const char* argument;
        const char* prefix;
        std::function<Result<json>(const std::string&)> run;
    };
    // move_item appears twice, each time with one path under test and the other one acceptable, so
    // a refusal comes from the tested path. The lambdas hold d by reference and must not outlive
    // it.
    const std::vector<Case> cases{
        {"delete_folder folderPath", "删除文件夹失败: ", [&](auto& p) { return delete_folder(d.dir, p); }},
        {"create_folder folderPath", "创建文件夹失败: ", [&](auto& p) { return create_folder(d.dir, p); }},
        {"write_text_file path", "写入文件失败: ", [&](auto& p) { return write_text_file(d.dir, p, "x"); }},
        {"move_item oldPath", "移动文件夹失败: ", [&](auto& p) { return move_item(d.dir, p, "user_1/moved"); }},
        {"move_item newPath", "移动文件夹失败: ", [&](auto& p) { return move_item(d.dir, "user_1/knowledge/f1", p); }},
    };
    for (const auto& c : cases) {
        // Twelve paths for five arguments make 60 pairs. delete_folder and both move_item cases
        // pass over "user_1/link", which leaves 57 runs; "user_1/link/new" is tried for all five.
        for (const auto& path : refused) {
            // The link itself is inside: deleting or moving it as an entry is allowed.
            if (path == "user_1/link" && std::string(c.argument).find("create") == std::string::npos &&
                std::string(c.argument).find("write") == std::string::npos)
                continue;
            auto r = c.run(path);
            ASSERT_FALSE(r) << c.argument << " " << path;
            EXPECT_TRUE(r.error().starts_with(c.prefix)) << c.argument << ": " << r.error();
        }
    }
    d.expect_untouched();
    // This folder is the source in the newPath case, so it must have survived each refused move.
    EXPECT_TRUE(fs::exists(d.dir / "user_1/knowledge/f1/doc_a.txt"));
    EXPECT_FALSE(fs::exists(d.dir / "user_1/moved"));
}

TEST(CreateFolder, CreatesAncestorsAndRefusesAFileOnTheWay) {
    DataDir d;
    EXPECT_EQ(*create_folder(d.dir, "user_1/knowledge/a/b"), json(nullptr));
    EXPECT_TRUE(fs::is_directory(d.dir / "user_1/knowledge/a/b"));
    EXPECT_EQ(*create_folder(d.dir, "user_1/knowledge/a/b"), json(nullptr));  // exists: fine
    // A file stands where a folder is needed on the way, which is ENOTDIR. When the file is the
    // last part of the path, as in the next check, only the prefix is fixed.
    EXPECT_EQ(create_folder(d.dir, "device_id.json/x").error(), "创建文件夹失败: Not a directory (os error 20)");
    EXPECT_TRUE(create_folder(d.dir, "device_id.json").error().starts_with("创建文件夹失败: "));
}

TEST(WriteTextFile, CreatesParentsAndReplacesContent) {
    DataDir d;
    EXPECT_EQ(*write_text_file(d.dir, "user_1/notes/deep/a.txt", "第一"), json(nullptr));
    // The second text is shorter on purpose: "第一" takes six bytes and "x" one, so a write that did
    // not truncate would leave five old bytes behind.
    EXPECT_EQ(*write_text_file(d.dir, "user_1/notes/deep/a.txt", "x"), json(nullptr));
    EXPECT_EQ(test::read_file(d.dir / "user_1/notes/deep/a.txt"), "x");
    // Making the parents and writing the file fail under different prefixes. Here the parent is a
    // file, so the first step fails; below, the target is itself a folder and the write fails.
    EXPECT_EQ(write_text_file(d.dir, "device_id.json/a.txt", "x").error(),
              "创建目录失败: Not a directory (os error 20)");
    EXPECT_EQ(write_text_file(d.dir, "user_1", "x").error(), "写入文件失败: Is a directory (os error 21)");
}

TEST(MoveItem, MovesTheWholeTreeByRenaming) {
    DataDir d;
    const auto from = d.dir / "user_1/knowledge/f1";
    test::write_file(from / "doc_a.txt", "a");
    test::write_file(from / "f2/doc_b.docx", "b");
    // Neither p1 nor p2 exists yet, so the move has to make the missing parents of the new path
    // before it renames.
    EXPECT_EQ(*move_item(d.dir, "user_1/knowledge/f1", "user_1/knowledge/p1/p2/f1"), json(nullptr));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(test::read_file(d.dir / "user_1/knowledge/p1/p2/f1/doc_a.txt"), "a");
    EXPECT_EQ(test::read_file(d.dir / "user_1/knowledge/p1/p2/f1/f2/doc_b.docx"), "b");

    // Nothing at the source: nothing to do, nothing created.
    EXPECT_EQ(*move_item(d.dir, "user_1/knowledge/none", "user_1/knowledge/q/none"), json(nullptr));
    // The source has to be looked up before the parents of the target are made, or an empty q
    // would be left behind.
    EXPECT_FALSE(fs::exists(d.dir / "user_1/knowledge/q"));

    // Never onto something that exists, never into itself; the source stays where it was.
    fs::create_directories(d.dir / "user_1/knowledge/other");
    // The target is an empty folder because that is the telling case: a plain rename() replaces an
    // empty directory, whereas move_item must answer EEXIST.
    EXPECT_EQ(move_item(d.dir, "user_1/knowledge/p1", "user_1/knowledge/other").error(),
              "移动文件夹失败: File exists (os error 17)");
    EXPECT_TRUE(move_item(d.dir, "user_1/knowledge/p1", "user_1/knowledge/p1/p2/inside")
                    .error()
                    .starts_with("移动文件夹失败: "));
    // f1 went below p1 in the first move, so finding it there shows that both refused moves left
    // the tree whole.
    EXPECT_TRUE(fs::exists(d.dir / "user_1/knowledge/p1/p2/f1/doc_a.txt"));
    EXPECT_EQ(move_item(d.dir, "", "user_1/x").error(), "移动文件夹失败: 不能移动数据目录本身");
}

// A stored knowledge tree, a folder for the dialog to answer with, and a place for the copy. d is
// declared first because the other two paths are derived from its temporary directory.
struct Export {
    DataDir d;
    fs::path chosen = d.tmp.path() / "chosen";
    // Just a path handed to download_folder; the fixture makes no folder there.
    fs::path downloads = d.tmp.path() / "Downloads";
    Export() {
        fs::create_directories(chosen);
        test::write_file(d.dir / "user_1/knowledge/f1/doc_a.txt", "a");
        test::write_file(d.dir / "user_1/knowledge/f1/f2/doc_b.docx", "b");
        // An empty folder two levels down, for the export that names a parent path.
        fs::create_directories(d.dir / "user_1/knowledge/p1/p2/f3");
        fs::create_symlink(d.outside, d.dir / "user_1/knowledge/f1/out");  // never followed
        // One link leads to a folder and one to a file, so that neither kind of entry can slip
        // into the copy.
        fs::create_symlink(d.outside / "keep.txt", d.dir / "user_1/knowledge/f1/out.txt");
    }
    Result<json> run(ScriptedDialogs& dialogs, FolderExport request) {
        return download_folder(d.dir, downloads, dialogs, request);
    }
};

TEST(DownloadFolder, CopiesTheStoredTreeIntoThePickedFolder) {
    Export e;
    // Answers are handed out in order, one for each of the three exports below.
    ScriptedDialogs dialogs(
        std::deque<std::optional<std::string>>{e.chosen.string(), e.chosen.string(), e.chosen.string()});
    // The request names folder, title, user and parent path: f1 of user 1 without a parent is
    // user_1/knowledge/f1, while f3 with parent "p1/p2" is user_1/knowledge/p1/p2/f3.
    auto top = e.run(dialogs, {"f1", "Reports", "1", std::nullopt});
    ASSERT_TRUE(top) << top.error();
    EXPECT_EQ(*top, json((e.chosen / "Reports").string()));
    EXPECT_EQ(test::read_file(e.chosen / "Reports/doc_a.txt"), "a");
    EXPECT_EQ(test::read_file(e.chosen / "Reports/f2/doc_b.docx"), "b");
    EXPECT_FALSE(fs::exists(fs::symlink_status(e.chosen / "Reports/out")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(e.chosen / "Reports/out.txt")));

    // Again into the same place: files overwritten, other files kept.
    test::write_file(e.chosen / "Reports/doc_a.txt", "old");
    test::write_file(e.chosen / "Reports/mine.txt", "mine");
    ASSERT_TRUE(e.run(dialogs, {"f1", "Reports", "1", std::nullopt}));
    EXPECT_EQ(test::read_file(e.chosen / "Reports/doc_a.txt"), "a");
    EXPECT_EQ(test::read_file(e.chosen / "Reports/mine.txt"), "mine");

    // Two levels down, an empty folder; a title that is a path stays one name inside the chosen folder.
    auto nested = e.run(dialogs, {"f3", "../escape", "1", "p1/p2"});
    ASSERT_TRUE(nested) << nested.error();
    // The slash of the title becomes an underscore, so "../escape" turns into the single name
    // ".._escape".
    EXPECT_EQ(*nested, json((e.chosen / ".._escape").string()));
    EXPECT_TRUE(fs::is_directory(e.chosen / ".._escape"));
    EXPECT_TRUE(fs::is_empty(e.chosen / ".._escape"));
    // Joined unchanged, the title would have led here, one level above the chosen folder.
    EXPECT_FALSE(fs::exists(e.d.tmp.path() / "escape"));

    auto asked = dialogs.requests();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].kind, ScriptedDialogs::Kind::PickFolder);
    EXPECT_EQ(asked[0].options.start_folder, e.downloads.string());
    EXPECT_EQ(asked[0].options.file_name, "Reports");
    // The dialog is already offered the cleaned name, not the title as it was passed in.
    EXPECT_EQ(asked[2].options.file_name, ".._escape");
    e.d.expect_untouched();
}

TEST(DownloadFolder, FailuresAndRefusedIds) {
    Export e;
    // A single nullopt stands for one cancelled dialog.
    ScriptedDialogs dialogs(std::deque<std::optional<std::string>>{std::nullopt});
    const auto missing = e.d.dir / "user_1/knowledge/p1/gone";
    EXPECT_EQ(e.run(dialogs, {"gone", "x", "1", "p1"}).error(), "文件夹不存在: " + missing.string());
    EXPECT_EQ(download_folder(e.d.dir, std::nullopt, dialogs, {"f1", "x", "1", std::nullopt}).error(),
              "无法获取下载目录");
    EXPECT_TRUE(dialogs.requests().empty());  // no dialog before the checks
    EXPECT_EQ(e.run(dialogs, {"f1", "x", "1", std::nullopt}).error(), "用户取消选择");
    EXPECT_FALSE(fs::exists(e.chosen / "x"));

    // Separators, "..", an empty user and a link on the way are each refused like a missing
    // folder. A backslash in the parent path is refused too, although "p1/p2" is accepted.
    for (const FolderExport& bad : std::vector<FolderExport>{{"../f1", "x", "1", std::nullopt},
                                                             {"f1", "x", "../user_1", std::nullopt},
                                                             {"f1", "x", "", std::nullopt},
                                                             {"f1", "x", "1", "p1/../.."},
                                                             {"f1", "x", "1", "p1\\p2"},
                                                             {"..", "x", "1", "p1"},
                                                             {"out", "x", "1", "f1"}}) {  // through a link
        auto r = e.run(dialogs, bad);
        ASSERT_FALSE(r) << bad.folder_id;
        EXPECT_TRUE(r.error().starts_with("文件夹不存在: ")) << r.error();
    }
    // The one request is the cancelled dialog above, so none of the seven refused requests opened
    // another.
    EXPECT_EQ(dialogs.requests().size(), 1u);
}

TEST(DownloadFolder, AFolderNameThatIsNoNameFallsBackToTheId) {
    Export e;
    for (const char* name : {"", ".", ".."}) {
        // Each turn gets its own script, since one answer serves one export.
        ScriptedDialogs dialogs(std::deque<std::optional<std::string>>{e.chosen.string()});
        EXPECT_EQ(*e.run(dialogs, {"f1", name, "1", std::nullopt}), json((e.chosen / "f1").string())) << name;
    }
}

}  // namespace
}  // namespace corvane::folder

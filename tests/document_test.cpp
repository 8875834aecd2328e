// open_document_dialog through the scripted dialogs.
#include <gtest/gtest.h>

#include "commands/document/document_file.hpp"
#include "commands/document/open_document_dialog.hpp"
#include "core/base64.hpp"
#include "platform/scripted_dialogs.hpp"
#include "test_support.hpp"

namespace corvane::document {
namespace {

using platform::ScriptedDialogs;

// Covers three document operations: reading a file picked in a dialog, opening a stored file with
// the desktop, and saving content to a chosen place. ScriptedDialogs plays the user: it hands out
// prepared answers in order, one per dialog, and records each request, so the calls in a test must
// follow the order of its queue. Opened plays the desktop by collecting the paths it is given.
// Results of the open dialog are JSON text inside a JSON string, which picked() checks and parses
// a second time.
json picked(const Result<json>& r) {
    EXPECT_TRUE(r) << (r ? "" : r.error());
    if (!r) return json();
    EXPECT_TRUE(r->is_string());  // the answer is text holding JSON
    return json::parse(r->get<std::string>());
}

TEST(DocumentType, FromTheExtension) {
    // Case is ignored, "jpeg" is folded into "jpg", and only the last extension counts: "a.tar.gz"
    // is judged by "gz". Whatever is not recognised, even an extension that is not valid UTF-8,
    // becomes "txt".
    for (auto [name, type] : std::initializer_list<std::pair<const char*, const char*>>{{"photo.JPEG", "jpg"},
                                                                                        {"a.jpg", "jpg"},
                                                                                        {"x.PNG", "png"},
                                                                                        {"x.gif", "gif"},
                                                                                        {"x.webp", "webp"},
                                                                                        {"x.zip", "zip"},
                                                                                        {"r.DocX", "docx"},
                                                                                        {"notes.md", "txt"},
                                                                                        {"notes.txt", "txt"},
                                                                                        {"README", "txt"},
                                                                                        {".bashrc", "txt"},
                                                                                        {".hidden.png", "png"},
                                                                                        {"trailing.", "txt"},
                                                                                        {"a.tar.gz", "txt"},
                                                                                        {"bad.\xff", "txt"}}) {
        EXPECT_EQ(document_type(name), type) << name;
    }
}

TEST(OpenDocumentDialog, TextAndBinaryFiles) {
    test::TempDir tmp;
    const auto notes = tmp.path() / "notes.md";
    test::write_file(notes, "# 标题\nbody");
    // The length is given because the bytes contain a zero, at which a plain literal would end.
    const std::string png_bytes("\x89PNG\r\n\x1a\n\x00\x01", 10);
    const auto photo = tmp.path() / "photo.JPEG";
    test::write_file(photo, png_bytes);
    const auto empty_png = tmp.path() / "empty.png";
    test::write_file(empty_png, "");

    // The three calls below take these answers in turn: the text file, the photo, then the empty
    // image.
    ScriptedDialogs dialogs(std::deque<std::optional<std::string>>{notes.string(), photo.string(), empty_png.string()});
    auto text = open_document_dialog(dialogs);
    ASSERT_TRUE(text);
    const std::string raw = text->get<std::string>();
    EXPECT_TRUE(raw.starts_with("{\"content\":"));  // compact, members in alphabetical order
    // The path is compared in its dumped form, so characters that JSON escapes match too.
    EXPECT_TRUE(raw.ends_with("\"path\":" + json(notes.string()).dump() + "}"));
    EXPECT_EQ(
        picked(text),
        json({{"content", "# 标题\nbody"}, {"fileType", "txt"}, {"filename", "notes.md"}, {"path", notes.string()}}));

    auto image = picked(open_document_dialog(dialogs));
    EXPECT_EQ(image["fileType"], "jpg");
    EXPECT_EQ(image["filename"], "photo.JPEG");
    // Image bytes travel as Base64 in the same member that holds plain text for a text file;
    // fileType tells the reader which it is.
    EXPECT_EQ(*base64::decode(image["content"].get<std::string>()), png_bytes);
    // An empty file is a success with empty content, not a read failure.
    EXPECT_EQ(picked(open_document_dialog(dialogs))["content"], "");

    // The dialog offers every file.
    auto asked = dialogs.requests();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].kind, ScriptedDialogs::Kind::OpenFile);
    EXPECT_TRUE(asked[0].options.filters.empty());
}

TEST(OpenDocumentDialog, CancelAndReadFailures) {
    test::TempDir tmp;
    const auto binary = tmp.path() / "blob.bin";
    // The extension "bin" is not a known type, so the file is read as text. The zero byte is valid
    // UTF-8; FF is what makes the read fail.
    test::write_file(binary, std::string("\x00\xff\xfe", 3));
    // One answer for each of the first four calls, where nullopt means the user cancelled. The
    // fifth call finds the queue empty, which counts as cancelling too.
    ScriptedDialogs dialogs(std::deque<std::optional<std::string>>{
        std::nullopt, binary.string(), (tmp.path() / "gone.txt").string(), tmp.path().string()});
    EXPECT_EQ(open_document_dialog(dialogs).error(), "用户取消选择");
    EXPECT_EQ(open_document_dialog(dialogs).error(), "读取文件失败: stream did not contain valid UTF-8");
    EXPECT_EQ(open_document_dialog(dialogs).error(), "读取文件失败: No such file or directory (os error 2)");
    // The picked path is a folder and does exist, so the error is a different one from that of the
    // missing file.
    EXPECT_EQ(open_document_dialog(dialogs).error(), "读取文件失败: Is a directory (os error 21)");
    EXPECT_EQ(open_document_dialog(dialogs).error(), "用户取消选择");  // no answer left
}

TEST(ScriptedDialogs, AnswersFromAFileReadAtEachDialog) {
    test::TempDir tmp;
    const auto script = tmp.path() / "answers.txt";
    const auto doc = tmp.path() / "a.txt";
    test::write_file(doc, "A");
    // Each line answers one dialog: the first gives a path, the empty second line cancels.
    test::write_file(script, doc.string() + "\n\n");
    ScriptedDialogs dialogs(script);
    EXPECT_EQ(picked(open_document_dialog(dialogs))["content"], "A");
    EXPECT_EQ(open_document_dialog(dialogs).error(), "用户取消选择");       // the empty line
    EXPECT_EQ(open_document_dialog(dialogs).error(), "用户取消选择");       // nothing left
    // The file is written again with the same first two lines, and the next dialog must take the
    // third. The position is therefore kept between reads, and the call that found nothing left
    // must not have moved it forward.
    test::write_file(script, doc.string() + "\n\n" + doc.string() + "\n");  // appended while running
    EXPECT_EQ(picked(open_document_dialog(dialogs))["content"], "A");
}

namespace fs = std::filesystem;

// Records each path it is asked to open and reports the result held in error, where an empty
// optional means success.
struct Opened {
    std::vector<fs::path> paths;
    std::optional<std::string> error;
    // The returned function holds a pointer to this object, so the object must outlive it and stay
    // where it is. Because error is read at the time of the call, a test can set it between two
    // calls.
    OpenFile opener() {
        return [this](const fs::path& p) {
            paths.push_back(p);
            return error;
        };
    }
};

TEST(OpenDocumentFile, OpensTheContentFileThroughTheDesktop) {
    test::TempDir tmp;
    const auto dir = tmp.path() / "corvane";
    const auto top = dir / "user_1/knowledge/doc_d1.txt";
    const auto nested = dir / "user_1/knowledge/f1/f2/doc_d2.docx";
    test::write_file(top, "t");
    test::write_file(nested, "n");
    Opened opened;
    // The fields are document id, user id, extension and optional folder: "d1" and "1" lead to
    // user_1/knowledge/doc_d1.txt. A folder such as "f1/f2" is placed between knowledge and the
    // file name.
    EXPECT_EQ(*open_document_file(dir, {"d1", "1", ".txt", std::nullopt}, opened.opener()), json(nullptr));
    EXPECT_EQ(*open_document_file(dir, {"d2", "1", ".docx", "f1/f2"}, opened.opener()), json(nullptr));
    EXPECT_EQ(opened.paths, (std::vector<fs::path>{top, nested}));

    const auto missing = dir / "user_1/knowledge/doc_gone.txt";
    // Existence is checked before the desktop is asked, and the text carries the full path that
    // was looked for.
    EXPECT_EQ(open_document_file(dir, {"gone", "1", ".txt", std::nullopt}, opened.opener()).error(),
              "文档文件不存在: " + missing.string());
    EXPECT_EQ(opened.paths.size(), 2u);  // the desktop is not asked
    // From here the opener fails, and its text is passed on behind the command's own prefix.
    opened.error = "No application is registered";
    EXPECT_EQ(open_document_file(dir, {"d1", "1", ".txt", std::nullopt}, opened.opener()).error(),
              "打开文件失败: No application is registered");
}

TEST(OpenDocumentFile, IdsAreSingleComponentsAndTheExtensionOneOfOurs) {
    test::TempDir tmp;
    const auto dir = tmp.path() / "corvane";
    test::write_file(tmp.path() / "secret.txt", "s");
    // This document exists for user 1, so each row below that uses d1 differs in just one field
    // from a request that succeeds.
    test::write_file(dir / "user_1/knowledge/doc_d1.txt", "t");
    Opened opened;
    // The folder may have several parts, but ".." and the empty part in "a//b" are refused. The
    // ids must be single, non-empty parts, and the extension must be one from a fixed set.
    for (const DocumentFile& bad : std::vector<DocumentFile>{{"../../../secret", "1", ".txt", std::nullopt},
                                                             {"d1", "1/../1", ".txt", std::nullopt},
                                                             {"d1", "1", ".txt", "../.."},
                                                             {"d1", "1", ".txt", "a//b"},
                                                             {"d1", "1", "/../../x", std::nullopt},
                                                             {"d1", "1", ".exe", std::nullopt},
                                                             {"", "1", ".txt", std::nullopt}}) {
        auto r = open_document_file(dir, bad, opened.opener());
        ASSERT_FALSE(r) << bad.document_id << bad.extension;
        // A refused field gives the same message as a missing file, so callers cannot tell the two
        // cases apart by the prefix.
        EXPECT_TRUE(r.error().starts_with("文档文件不存在: ")) << r.error();
    }
    EXPECT_TRUE(opened.paths.empty());
}

// The order of members matters: downloads is built from tmp, so tmp must be declared first. Only
// the path is prepared here; creating the folder is left to each test.
struct Saving {
    test::TempDir tmp;
    fs::path downloads = tmp.path() / "Downloads";
    fs::path file(const std::string& name) const { return downloads / name; }
};

TEST(SaveDocumentDialog, WritesTextOrDecodedBase64) {
    Saving s;
    fs::create_directories(s.downloads);
    ScriptedDialogs dialogs(std::deque<std::optional<std::string>>{
        s.file("Report.txt").string(), s.file("w.docx").string(), s.file("caps.DOCX").string()});
    // The request's fields are document id, content, suggested name and extension. The content
    // goes to the path the dialog returned, not to one built from the suggestion.
    EXPECT_EQ(*save_document_dialog(s.downloads, dialogs, {"d1", "正文", "Report", ".txt"}), json(nullptr));
    EXPECT_EQ(test::read_file(s.file("Report.txt")), "正文");
    const std::string bytes("PK\x03\x04\x00\xff", 6);
    // For ".docx" the content is Base64 and the file must hold the decoded bytes, including the
    // zero and the FF that a text path could damage.
    EXPECT_EQ(*save_document_dialog(s.downloads, dialogs, {"d1", base64::encode(bytes), "w", ".docx"}), json(nullptr));
    EXPECT_EQ(test::read_file(s.file("w.docx")), bytes);
    // "UEs=" is valid Base64 for "PK", so finding the four characters unchanged proves that
    // nothing was decoded.
    EXPECT_EQ(*save_document_dialog(s.downloads, dialogs, {"d1", "UEs=", "caps", ".DOCX"}), json(nullptr));
    EXPECT_EQ(test::read_file(s.file("caps.DOCX")), "UEs=");  // only ".docx" exactly is Base64

    auto asked = dialogs.requests();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].kind, ScriptedDialogs::Kind::SaveFile);
    EXPECT_EQ(asked[0].options.start_folder, s.downloads.string());
    // The proposal is the suggested name with the extension added: "Report" and ".txt".
    EXPECT_EQ(asked[0].options.file_name, "Report.txt");
    EXPECT_TRUE(asked[0].options.filters.empty());
}

TEST(SaveDocumentDialog, FailuresLeaveExistingFilesAlone) {
    Saving s;
    test::write_file(s.file("old.docx"), "precious");
    // Three answers serve five calls: an existing file, a cancel, and a path whose folders do not
    // exist. The last two calls must fail without asking.
    ScriptedDialogs dialogs(std::deque<std::optional<std::string>>{s.file("old.docx").string(), std::nullopt,
                                                                   (s.downloads / "no/such/dir/x.txt").string()});
    // The user has already chosen the existing file when decoding fails, so opening it for writing
    // first would have emptied it.
    auto bad = save_document_dialog(s.downloads, dialogs, {"d1", "not base64!", "old", ".docx"});
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().starts_with("解码 Base64 失败: ")) << bad.error();
    EXPECT_EQ(test::read_file(s.file("old.docx")), "precious");  // decoded before the file is touched
    EXPECT_EQ(save_document_dialog(s.downloads, dialogs, {"d1", "x", "r", ".txt"}).error(), "用户取消保存");
    // Missing parent folders are not created for the chosen path; the system's error is reported.
    EXPECT_EQ(save_document_dialog(s.downloads, dialogs, {"d1", "x", "r", ".txt"}).error(),
              "创建文件失败: No such file or directory (os error 2)");
    EXPECT_EQ(save_document_dialog(std::nullopt, dialogs, {"d1", "x", "r", ".txt"}).error(), "无法获取下载目录");
    EXPECT_EQ(save_document_dialog(s.downloads, dialogs, {"d1", "x", "r", ".sh"}).error(),
              "创建文件失败: 不支持的扩展名");
    // Still three requests after five calls: an unknown downloads folder and an unsupported
    // extension are both refused before a dialog appears.
    EXPECT_EQ(dialogs.requests().size(), 3u);
}

TEST(SaveDocumentDialog, TheSuggestedNameBecomesOneSafeFileName) {
    Saving s;
    // Slashes, backslashes and zero bytes each become "_", so "../../x" turns into ".._.._x": its
    // dots stay but no longer separate folders. A name that is empty, "." or ".." is replaced by
    // the document id, here "d1".
    for (auto [suggested, proposed] :
         std::initializer_list<std::pair<std::string, std::string>>{{"../../x", ".._.._x.txt"},
                                                                    {"a/b\\c", "a_b_c.txt"},
                                                                    {std::string("n\0ul", 4), "n_ul.txt"},
                                                                    {"", "d1.txt"},
                                                                    {".", "d1.txt"},
                                                                    {"..", "d1.txt"},
                                                                    {"季度 报告", "季度 报告.txt"}}) {
        // Each row gets its own dialogs with a single cancel, so nothing is written and request 0
        // belongs to that row.
        ScriptedDialogs dialogs(std::deque<std::optional<std::string>>{std::nullopt});
        (void)save_document_dialog(s.downloads, dialogs, {"d1", "x", suggested, ".txt"});
        ASSERT_EQ(dialogs.requests().size(), 1u);
        EXPECT_EQ(dialogs.requests()[0].options.file_name, proposed) << suggested;
    }
}

}  // namespace
}  // namespace corvane::document

// open_document_dialog through the scripted dialogs.
#include <gtest/gtest.h>

#include "commands/document/open_document_dialog.hpp"
#include "core/base64.hpp"
#include "platform/scripted_dialogs.hpp"
#include "test_support.hpp"

namespace corvane::document {
namespace {

using platform::ScriptedDialogs;

json picked(const Result<json>& r) {
    EXPECT_TRUE(r) << (r ? "" : r.error());
    if (!r) return json();
    EXPECT_TRUE(r->is_string());  // the answer is text holding JSON
    return json::parse(r->get<std::string>());
}

TEST(DocumentType, FromTheExtension) {
    for (auto [name, type] : std::initializer_list<std::pair<const char*, const char*>>{
             {"photo.JPEG", "jpg"}, {"a.jpg", "jpg"}, {"x.PNG", "png"}, {"x.gif", "gif"}, {"x.webp", "webp"},
             {"x.zip", "zip"}, {"r.DocX", "docx"}, {"notes.md", "txt"}, {"notes.txt", "txt"}, {"README", "txt"},
             {".bashrc", "txt"}, {".hidden.png", "png"}, {"trailing.", "txt"}, {"a.tar.gz", "txt"},
             {"bad.\xff", "txt"}}) {
        EXPECT_EQ(document_type(name), type) << name;
    }
}

TEST(OpenDocumentDialog, TextAndBinaryFiles) {
    test::TempDir tmp;
    const auto notes = tmp.path() / "notes.md";
    test::write_file(notes, "# 标题\nbody");
    const std::string png_bytes("\x89PNG\r\n\x1a\n\x00\x01", 10);
    const auto photo = tmp.path() / "photo.JPEG";
    test::write_file(photo, png_bytes);
    const auto empty_png = tmp.path() / "empty.png";
    test::write_file(empty_png, "");

    ScriptedDialogs dialogs(std::deque<std::optional<std::string>>{notes.string(), photo.string(), empty_png.string()});
    auto text = open_document_dialog(dialogs);
    ASSERT_TRUE(text);
    const std::string raw = text->get<std::string>();
    EXPECT_TRUE(raw.starts_with("{\"content\":"));  // compact, members in alphabetical order
    EXPECT_TRUE(raw.ends_with("\"path\":" + json(notes.string()).dump() + "}"));
    EXPECT_EQ(picked(text), json({{"content", "# 标题\nbody"}, {"fileType", "txt"}, {"filename", "notes.md"},
                                  {"path", notes.string()}}));

    auto image = picked(open_document_dialog(dialogs));
    EXPECT_EQ(image["fileType"], "jpg");
    EXPECT_EQ(image["filename"], "photo.JPEG");
    EXPECT_EQ(*base64::decode(image["content"].get<std::string>()), png_bytes);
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
    test::write_file(binary, std::string("\x00\xff\xfe", 3));
    ScriptedDialogs dialogs(std::deque<std::optional<std::string>>{
        std::nullopt, binary.string(), (tmp.path() / "gone.txt").string(), tmp.path().string()});
    EXPECT_EQ(open_document_dialog(dialogs).error(), "用户取消选择");
    EXPECT_EQ(open_document_dialog(dialogs).error(), "读取文件失败: stream did not contain valid UTF-8");
    EXPECT_EQ(open_document_dialog(dialogs).error(), "读取文件失败: No such file or directory (os error 2)");
    EXPECT_EQ(open_document_dialog(dialogs).error(), "读取文件失败: Is a directory (os error 21)");
    EXPECT_EQ(open_document_dialog(dialogs).error(), "用户取消选择");  // no answer left
}

TEST(ScriptedDialogs, AnswersFromAFileReadAtEachDialog) {
    test::TempDir tmp;
    const auto script = tmp.path() / "answers.txt";
    const auto doc = tmp.path() / "a.txt";
    test::write_file(doc, "A");
    test::write_file(script, doc.string() + "\n\n");
    ScriptedDialogs dialogs(script);
    EXPECT_EQ(picked(open_document_dialog(dialogs))["content"], "A");
    EXPECT_EQ(open_document_dialog(dialogs).error(), "用户取消选择");  // the empty line
    EXPECT_EQ(open_document_dialog(dialogs).error(), "用户取消选择");  // nothing left
    test::write_file(script, doc.string() + "\n\n" + doc.string() + "\n");  // appended while running
    EXPECT_EQ(picked(open_document_dialog(dialogs))["content"], "A");
}

}  // namespace
}  // namespace corvane::document

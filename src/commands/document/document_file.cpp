/*
 * Opens a stored document with the desktop and writes a copy of a document where the user chooses.
 * Opening builds the path from checked ids, resolves it inside the data directory and hands it to
 * the supplied opener; saving prepares the bytes, asks for a target and writes them. Each failing
 * step returns at once with its own message.
 */
#include "commands/document/document_file.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "core/base64.hpp"
#include "core/os_error.hpp"
#include "core/write_file.hpp"
#include "data_dir/data_dir.hpp"
#include "data_dir/path_rules.hpp"

namespace corvane::document {

namespace fs = std::filesystem;

namespace {
// Changes ASCII letters only, whatever the locale: 'D' (68) becomes 'd' (100), and bytes above 127
// stay as they are.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
    });
    return out;
}
}  // namespace

Result<json> open_document_file(const fs::path& data_dir, const DocumentFile& document, const OpenFile& open) {
    static constexpr const char* kMissing = "文档文件不存在: ";
    if (auto ok = single_component(document.user_id); !ok) return fail(kMissing + ok.error());
    if (auto ok = single_component(document.document_id); !ok) return fail(kMissing + ok.error());
    if (document.extension != ".txt" && document.extension != ".docx")
        return fail(kMissing + std::string("不支持的扩展名"));
    // User "u1", parent "a/b", document "d7" and ".txt" give "user_u1/knowledge/a/b/doc_d7.txt".
    // The ids are checked before they are joined, since a separator in one would change the
    // folder.
    std::string relative = "user_" + document.user_id + "/knowledge/";
    // An empty parent id counts as none; the file then lies directly in the knowledge folder.
    if (document.parent_id && !document.parent_id->empty()) {
        if (auto ok = component_path(*document.parent_id); !ok) return fail(kMissing + ok.error());
        relative += *document.parent_id + "/";
    }
    relative += "doc_" + document.document_id + document.extension;
    auto file = path_in_data_dir(data_dir, relative, LastPart::Followed);
    if (!file) return fail(kMissing + file.error());
    struct stat st {};
    if (::stat(file->c_str(), &st) != 0) return fail(kMissing + file->string());
    if (auto error = open(*file)) return fail("打开文件失败: " + *error);
    return json(nullptr);
}

Result<json> save_document_dialog(const std::optional<fs::path>& downloads, platform::FileDialogs& dialogs,
                                  const SavedDocument& document) {
    const std::string kind = lower(document.extension);
    if (kind != ".txt" && kind != ".docx") return fail("创建文件失败: 不支持的扩展名");
    // Only the exact ".docx" carries Base64; decoding first means bad input never truncates a file.
    std::string bytes = document.content;
    // A decoding error is kept until the dialog has closed, so a missing downloads folder or a
    // cancelled dialog is reported in preference to it.
    std::optional<std::string> decode_error;
    if (document.extension == ".docx") {
        auto decoded = base64::decode(document.content);
        if (decoded) bytes = std::move(*decoded);
        else decode_error = decoded.error();
    }
    if (!downloads) return fail("无法获取下载目录");
    platform::DialogOptions options;
    options.start_folder = downloads->string();
    options.file_name = safe_file_name(document.suggested_name, document.document_id) + document.extension;
    auto chosen = dialogs.save_file(options);
    if (!chosen) return fail("用户取消保存");
    if (decode_error) return fail("解码 Base64 失败: " + *decode_error);
    int err = 0;
    if (chosen->find('\0') != std::string::npos) return fail("创建文件失败: " + os_error_text(EINVAL));
    // Tells a target that could not be created from one that failed during writing, which have
    // different messages.
    bool opened = false;
    if (!write_whole_file(*chosen, bytes, err, &opened))
        return fail((opened ? "写入文件内容失败: " : "创建文件失败: ") + os_error_text(err));
    return json(nullptr);
}

}  // namespace corvane::document

/*
 * Lets the user pick a file and returns its content with its type, name and path as one JSON text.
 * The type comes from the file name alone and decides the encoding: plain text must be valid
 * UTF-8, the other types are carried as Base64.
 */
#include "commands/document/open_document_dialog.hpp"

#include <algorithm>
#include <cerrno>
#include <string>

#include "core/base64.hpp"
#include "core/os_error.hpp"
#include "core/read_file.hpp"
#include "core/utf8.hpp"

namespace corvane::document {

namespace {
// Yields an empty name for a path that ends in "/", "." or ".."; the caller then shows a
// substitute.
std::string_view final_name(std::string_view path) {
    auto slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "." || name == "..") return {};
    return name;
}
}  // namespace

std::string_view document_type(std::string_view name) {
    auto dot = name.find_last_of('.');
    // A leading dot marks a hidden file, not an extension, so ".docx" is "txt" while "a.b.DOCX" is
    // "docx".
    if (dot == std::string_view::npos || dot == 0) return "txt";
    std::string ext(name.substr(dot + 1));
    if (!utf8::is_valid(ext)) return "txt";
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
    });
    if (ext == "docx") return "docx";
    if (ext == "jpg" || ext == "jpeg") return "jpg";
    if (ext == "png") return "png";
    if (ext == "gif") return "gif";
    if (ext == "webp") return "webp";
    if (ext == "zip") return "zip";
    return "txt";
}

Result<json> read_picked_document(std::string_view picked) {
    const std::string path(picked);
    std::string_view name = final_name(path);
    // Only the displayed name falls back to "document"; the type is still taken from the original
    // name.
    const std::string filename = name.empty() || !utf8::is_valid(name) ? std::string("document") : std::string(name);
    const std::string_view type = document_type(name);
    std::string bytes;
    int err = 0;
    // A C string ends at the first NUL, so such a path could name a different file from the one
    // given.
    if (path.find('\0') != std::string::npos) return fail("读取文件失败: " + os_error_text(EINVAL));
    if (!read_whole_file(path, bytes, err)) return fail("读取文件失败: " + os_error_text(err));
    json picked_document;
    if (type == "txt") {
        if (!utf8::is_valid(bytes)) return fail(std::string("读取文件失败: ") + utf8::kInvalidText);
        picked_document["content"] = std::move(bytes);
    } else {
        picked_document["content"] = base64::encode(bytes);
    }
    picked_document["fileType"] = std::string(type);
    picked_document["filename"] = filename;
    // A Linux path may hold bytes that are not UTF-8, which JSON text cannot carry.
    picked_document["path"] = utf8::lossy(path);
    // The answer is a JSON string that itself contains JSON, so the receiver has to parse it a
    // second time.
    return json(picked_document.dump());
}

Result<json> open_document_dialog(platform::FileDialogs& dialogs) {
    // Every file can be chosen; the type is decided from the name afterwards.
    auto chosen = dialogs.open_file(platform::DialogOptions{});
    if (!chosen) return fail("用户取消选择");
    return read_picked_document(*chosen);
}

}  // namespace corvane::document

#include "commands/local_fs/local_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/os_error.hpp"
#include "core/read_file.hpp"
#include "core/utf8.hpp"
#include "core/write_file.hpp"

namespace corvane::local_fs {

namespace fs = std::filesystem;

namespace {
// A NUL would cut the path short at the system call and name another file.
bool has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// The length of the JSON text of `text` as the answer crosses to the page (UTF-8 kept, as dump() writes it).
std::uint64_t json_text_size(std::string_view text) {
    std::uint64_t size = 2;
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') size += 2;
        else if (c < 0x20) size += 6;
        else size += 1;
    }
    return size;
}

std::string too_large(const std::string& what) {
    return "读取文件失败: " + what + "超过可读取的上限 " + std::to_string(kMaxReadFileBytes) + " 字节（" +
           std::to_string(kMaxReadFileBytes >> 20) + " MiB）";
}
}  // namespace

Result<json> read_local_file(std::string_view path_arg) {
    const std::string path(path_arg);
    struct stat st {};
    if (has_nul(path) || ::stat(path.c_str(), &st) != 0) return fail("文件不存在: " + path);
    if (!S_ISREG(st.st_mode)) return fail("路径不是文件: " + path);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > kMaxReadFileBytes) return fail(too_large("文件大小 " + std::to_string(size) + " 字节，"));
    std::string text;
    int err = 0;
    // Bounded too: the file may grow after it was measured.
    if (!read_whole_file(path, text, err, kMaxReadFileBytes))
        return fail(err == EFBIG ? too_large("文件在读取时变大，") : "读取文件失败: " + os_error_text(err));
    if (!utf8::is_valid(text)) return fail(std::string("读取文件失败: ") + utf8::kInvalidText);
    const std::uint64_t crossing = json_text_size(text);
    if (crossing > kMaxReadFileBytes)
        return fail(too_large("文件的文本写成 JSON 文本（控制字符转义）有 " + std::to_string(crossing) + " 字节，"));
    return json(std::move(text));
}

Result<json> write_local_file(std::string_view path_arg, std::string_view content) {
    if (has_nul(path_arg)) return fail("写入文件失败: " + os_error_text(EINVAL));
    const fs::path path{std::string(path_arg)};
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) return fail("创建目录失败: " + os_error_text(ec));
    }
    int err = 0;
    if (!write_whole_file(path, content, err)) return fail("写入文件失败: " + os_error_text(err));
    return json(nullptr);
}

Result<json> create_local_directory(std::string_view path_arg) {
    if (has_nul(path_arg)) return fail("创建目录失败: " + os_error_text(EINVAL));
    std::error_code ec;
    fs::create_directories(fs::path(std::string(path_arg)), ec);
    if (ec) return fail("创建目录失败: " + os_error_text(ec));
    return json(nullptr);
}

Result<json> delete_local_file(std::string_view path_arg) {
    const std::string path(path_arg);
    struct stat st {};
    if (has_nul(path) || ::stat(path.c_str(), &st) != 0) return fail("文件不存在: " + path);
    // "link/" would resolve the link: the entry itself is the path without trailing separators.
    std::string entry = path;
    while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
    struct stat own {};
    const bool is_link = ::lstat(entry.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    if (is_link || S_ISREG(st.st_mode)) {
        // A link goes, never what it points to.
        if (::unlink(entry.c_str()) != 0) return fail("删除文件失败: " + last_os_error_text());
    } else if (S_ISDIR(st.st_mode)) {
        // remove_all never descends through links inside the tree: each is removed as a link.
        std::error_code ec;
        fs::remove_all(fs::path(entry), ec);
        if (ec) return fail("删除文件夹失败: " + os_error_text(ec));
    }
    return json(nullptr);
}

}  // namespace corvane::local_fs

/*
 * Lists one directory by its full path and describes each entry with a name, a path, type flags,
 * size and modification time. Each entry is examined twice: lstat for the entry itself, which
 * gives size and time, and stat for what a link leads to, which gives the type flags.
 */
#include "commands/local_fs/list_directory.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "core/os_error.hpp"
#include "core/utf8.hpp"

namespace corvane::local_fs {

Result<json> list_directory(std::string_view path_arg) {
    const std::string path(path_arg);
    struct stat st {};
    // A NUL would end the path early at the system call and test another one. An empty path fails
    // in stat and is reported as missing too.
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0) return fail("目录不存在: " + path);
    if (!S_ISDIR(st.st_mode)) return fail("路径不是目录: " + path);
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return fail("读取目录失败: " + last_os_error_text());
    // "/tmp" becomes "/tmp/", while "/" stays as it is, so its entries read "/etc" and not
    // "//etc".
    const std::string base = path.ends_with('/') ? path : path + "/";
    json entries = json::array();
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(dir);
        if (!entry) break;  // the end, or an entry that cannot be read: the listing stops there
        std::string_view raw = entry->d_name;
        if (raw == "." || raw == "..") continue;
        // Built from the raw bytes, so a name that is not valid UTF-8 can still be examined.
        const std::string full = base + entry->d_name;
        struct stat own {};
        if (::lstat(full.c_str(), &own) != 0) {
            if (errno == ENOENT) continue;  // gone since it was listed
            // Saved first, since closedir may change errno.
            int err = errno;
            ::closedir(dir);
            return fail("获取文件元数据失败: " + os_error_text(err));
        }
        struct stat target {};
        // Fails for a dangling link, which is still listed, with both is_file and is_dir false.
        const bool reachable = ::stat(full.c_str(), &target) == 0;
        json item;
        const std::string name = utf8::lossy(raw);
        item["name"] = name;
        item["path"] = utf8::lossy(base) + name;
        item["is_file"] = reachable && S_ISREG(target.st_mode);
        item["is_dir"] = reachable && S_ISDIR(target.st_mode);
        // Directories report 0. A link reports its own size, even when is_dir is true because it
        // leads to a directory.
        item["size"] = S_ISDIR(own.st_mode) ? std::uint64_t{0} : static_cast<std::uint64_t>(own.st_size);
        // A time before 1970 is negative and would turn into a huge unsigned number: -1 would
        // become 18446744073709551615. It is sent as null instead.
        if (own.st_mtim.tv_sec >= 0) item["modified"] = static_cast<std::uint64_t>(own.st_mtim.tv_sec);
        else item["modified"] = nullptr;
        entries.push_back(std::move(item));
    }
    ::closedir(dir);
    return entries;
}

}  // namespace corvane::local_fs

/*
 * Stores texts as files below a data folder, addressed by keys such as "chat/42". Saving, loading
 * and deleting first go through key_to_path, so a refused key fails before the disk is touched.
 * Saving and deleting then take a lock named after the file. Listing walks the folder tree and
 * gives back relative names that load_data accepts as keys.
 */
#include "commands/storage/storage.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/atomic_file.hpp"
#include "core/key_lock.hpp"
#include "core/os_error.hpp"
#include "core/read_file.hpp"
#include "core/utf8.hpp"
#include "data_dir/data_dir.hpp"

namespace corvane::storage {

namespace fs = std::filesystem;

namespace {
// Changes of one file are serialised; reads need no lock because a write replaces the file whole.
KeyLocks& locks() {
    static KeyLocks instance;
    return instance;
}

// Normalised so that "a/./b.json" and "a/b.json" share one lock.
std::string lock_name(const fs::path& file) { return file.lexically_normal().string(); }

void collect_keys(const fs::path& folder, const std::string& prefix, json& list) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Names that are not valid UTF-8 cannot be carried in the JSON list.
        if (!utf8::is_valid(name)) continue;
        const fs::path path = folder / entry->d_name;
        struct stat own {};
        if (::lstat(path.c_str(), &own) != 0) continue;
        // Linked folders are not entered, so a link back up cannot loop.
        if (S_ISDIR(own.st_mode)) {
            collect_keys(path, prefix + std::string(name) + "/", list);
            continue;
        }
        // lstat above looked at the entry itself, stat follows a link: a link to a regular file is
        // listed, while a link to a folder is neither listed nor entered.
        struct stat target {};
        if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) continue;
        if (is_atomic_temp_name(name)) continue;  // a write in progress, or one cut off
        list.push_back(prefix + std::string(name));
    }
    ::closedir(dir);
}
}  // namespace

Result<fs::path> key_to_path(const fs::path& data_dir, std::string_view key) {
    auto rel = confine_relative(key);
    if (!rel) return rel.take_error();
    std::string name = rel->string();
    // A dot anywhere in the key turns the added ending off: "chat/42" becomes chat/42.json,
    // "logo.png" stays as it is. Listed names such as "chat/42.json" therefore lead back to the
    // same file.
    if (key.find('.') == std::string_view::npos) name += ".json";
    return data_dir / name;
}

Result<json> save_data(const fs::path& data_dir, std::string_view key, std::string_view value) {
    auto file = key_to_path(data_dir, key);
    if (!file) return fail("写入文件失败: " + file.error());
    std::error_code ec;
    // Folders that already exist are no error, so this also brings back a data folder removed by
    // clear_all_data.
    fs::create_directories(file->parent_path(), ec);
    if (ec) return fail("创建目录失败: " + os_error_text(ec));
    auto guard = locks().lock(lock_name(*file));
    auto written = write_file_atomic(*file, value);
    if (!written) return fail("写入文件失败: " + written.error());
    return json(nullptr);
}

Result<json> load_data(const fs::path& data_dir, std::string_view key) {
    auto file = key_to_path(data_dir, key);
    if (!file) return fail("读取文件失败: " + file.error());
    std::string text;
    int err = 0;
    if (!read_whole_file(*file, text, err)) {
        // Nothing saved under the key is a normal answer, null; ENOTDIR means that a part of the
        // path is a file, so the key cannot exist either.
        if (err == ENOENT || err == ENOTDIR) return json(nullptr);
        return fail("读取文件失败: " + os_error_text(err));
    }
    if (!utf8::is_valid(text)) return fail(std::string("读取文件失败: ") + utf8::kInvalidText);
    return json(std::move(text));
}

Result<json> delete_data(const fs::path& data_dir, std::string_view key) {
    auto file = key_to_path(data_dir, key);
    if (!file) return fail("删除文件失败: " + file.error());
    auto guard = locks().lock(lock_name(*file));
    struct stat st {};
    // Looked up under the lock, so a save of the same key cannot come between. Deleting a key
    // twice succeeds both times.
    if (::stat(file->c_str(), &st) != 0) return json(nullptr);
    if (::unlink(file->c_str()) != 0) return fail("删除文件失败: " + last_os_error_text());
    return json(nullptr);
}

json get_all_keys(const fs::path& data_dir) {
    json list = json::array();
    struct stat st {};
    // A data folder that does not exist yet gives an empty list.
    if (::stat(data_dir.c_str(), &st) == 0) collect_keys(data_dir, "", list);
    return list;
}

Result<json> clear_all_data(const fs::path& data_dir) {
    struct stat st {};
    if (::stat(data_dir.c_str(), &st) != 0) return json(nullptr);
    std::error_code ec;
    // Removes the folder itself along with its content.
    fs::remove_all(data_dir, ec);
    if (ec) return fail("清空目录失败: " + os_error_text(ec));
    return json(nullptr);
}

}  // namespace corvane::storage

/*
 * Creates directories, moves entries and writes text files below the data directory. Each function
 * first passes its paths through path_in_data_dir and touches the disk only with the result.
 * File-system calls take an error code instead of throwing, and failures come back as a message
 * with a prefix naming the step. Success is answered with JSON null.
 */
#include "commands/folder/folder_tree.hpp"

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/os_error.hpp"
#include "core/write_file.hpp"
#include "data_dir/data_dir.hpp"

namespace corvane::folder {

namespace fs = std::filesystem;

Result<json> create_folder(const fs::path& data_dir, std::string_view folder_path) {
    static constexpr const char* kPrefix = "创建文件夹失败: ";
    auto target = path_in_data_dir(data_dir, folder_path, LastPart::Followed);
    if (!target) return fail(kPrefix + target.error());
    std::error_code ec;
    fs::create_directories(*target, ec);
    if (ec) return fail(kPrefix + os_error_text(ec));
    // Catches a target that exists as something other than a directory when create_directories
    // reported no error. is_directory follows links, so a link to a directory passes.
    if (!fs::is_directory(*target, ec)) return fail(kPrefix + os_error_text(ENOTDIR));
    return json(nullptr);
}

Result<json> move_item(const fs::path& data_dir, std::string_view old_path, std::string_view new_path) {
    static constexpr const char* kPrefix = "移动文件夹失败: ";
    // Checked for both ends before any path is resolved, so neither moving the data directory away
    // nor moving something onto it gets as far as the disk.
    if (names_data_dir(old_path) || names_data_dir(new_path))
        return fail(std::string(kPrefix) + "不能移动数据目录本身");
    // A rename acts on the link and not on what it points to, so the last part of each path is
    // left unresolved, unlike in the other two functions.
    auto source = path_in_data_dir(data_dir, old_path, LastPart::Itself);
    if (!source) return fail(kPrefix + source.error());
    auto target = path_in_data_dir(data_dir, new_path, LastPart::Itself);
    if (!target) return fail(kPrefix + target.error());
    std::error_code ec;
    // symlink_status makes a dangling link count as existing, here as something to move and below
    // as something in the way.
    if (!fs::exists(fs::symlink_status(*source, ec))) return json(nullptr);
    // rename would silently replace an existing file or an empty directory, so the target is
    // checked first.
    if (fs::exists(fs::symlink_status(*target, ec))) return fail(kPrefix + os_error_text(EEXIST));
    // Comes after the checks, so a refused move leaves no new directories behind; rename itself
    // does not create missing parents.
    fs::create_directories(target->parent_path(), ec);
    if (ec) return fail(kPrefix + os_error_text(ec));
    if (std::rename(source->c_str(), target->c_str()) != 0) return fail(kPrefix + last_os_error_text());
    return json(nullptr);
}

Result<json> write_text_file(const fs::path& data_dir, std::string_view path, std::string_view contents) {
    // Writing goes through a link at the end of the path, so the path is resolved to where the
    // link leads.
    auto file = path_in_data_dir(data_dir, path, LastPart::Followed);
    if (!file) return fail("写入文件失败: " + file.error());
    std::error_code ec;
    if (file->has_parent_path()) {
        fs::create_directories(file->parent_path(), ec);
        if (ec) return fail("创建目录失败: " + os_error_text(ec));
    }
    int err = 0;
    if (!write_whole_file(*file, contents, err)) return fail("写入文件失败: " + os_error_text(err));
    return json(nullptr);
}

}  // namespace corvane::folder

/*
 * Copies one knowledge folder out of the data directory into a folder the user picks.
 * download_folder checks the ids and finds the source before it opens the dialog, so a bad request
 * fails without bothering the user. It then hands source and destination to copy_dir_recursive,
 * which calls itself for each subdirectory and passes the first copy or directory failure straight
 * up. Files copied before a failure stay where they are.
 */
#include "commands/folder/download_folder.hpp"

#include <sys/stat.h>

#include "core/os_error.hpp"
#include "core/utf8.hpp"
#include "data_dir/data_dir.hpp"
#include "data_dir/path_rules.hpp"

namespace corvane::folder {

namespace fs = std::filesystem;

Result<void> copy_dir_recursive(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    // Created even when the source is empty, so empty directories are part of the copy.
    if (!fs::exists(destination, ec)) {
        fs::create_directories(destination, ec);
        if (ec) return fail("创建目录失败: " + os_error_text(ec));
    }
    fs::directory_iterator it(source, ec);
    if (ec) return fail("读取目录失败: " + os_error_text(ec));
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        // symlink_status looks at the entry itself, so a link to a directory is not taken for a
        // directory and cannot lead the walk outside the tree or into a loop.
        const auto kind = it->symlink_status(ec).type();
        if (ec) continue;  // unreadable entry: skipped
        const auto target = destination / it->path().filename();
        if (kind == fs::file_type::directory) {
            if (auto copied = copy_dir_recursive(it->path(), target); !copied) return copied;
        } else if (kind == fs::file_type::regular) {
            // Without overwrite_existing, exporting a second time to the same place would fail at
            // the first file already there.
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec);
            if (ec) return fail("复制文件失败: " + os_error_text(ec));
        }
        // Links, sockets, devices: not part of a knowledge tree, never followed.
    }
    return {};
}

Result<json> download_folder(const fs::path& data_dir, const std::optional<fs::path>& downloads,
                             platform::FileDialogs& dialogs, const FolderExport& request) {
    static constexpr const char* kMissing = "文件夹不存在: ";
    // The ids become parts of a path, so each must be a single name; parent_id may hold several
    // joined by "/" and gets the check for a whole path.
    if (auto ok = single_component(request.user_id); !ok) return fail(kMissing + ok.error());
    if (auto ok = single_component(request.folder_id); !ok) return fail(kMissing + ok.error());
    std::string relative = "user_" + request.user_id + "/knowledge/";
    if (request.parent_id && !request.parent_id->empty()) {
        if (auto ok = component_path(*request.parent_id); !ok) return fail(kMissing + ok.error());
        relative += *request.parent_id + "/";
    }
    // User 7, parent "a/b" and folder "c" give "user_7/knowledge/a/b/c"; without a parent, or with
    // an empty one, it is "user_7/knowledge/c".
    relative += request.folder_id;
    auto source = path_in_data_dir(data_dir, relative, LastPart::Followed);
    if (!source) return fail(kMissing + source.error());
    struct stat st {};
    if (::stat(source->c_str(), &st) != 0) return fail(kMissing + source->string());
    if (!downloads) return fail("无法获取下载目录");

    // The title becomes one name inside the chosen folder, never a path out of it.
    const std::string name = safe_file_name(request.folder_name, request.folder_id);
    platform::DialogOptions options;
    options.start_folder = downloads->string();
    options.file_name = name;
    auto chosen = dialogs.pick_folder(options);
    if (!chosen) return fail("用户取消选择");
    // The copy goes into a subfolder named after the title, so the tree's contents are not strewn
    // over the chosen folder.
    const fs::path destination = fs::path(*chosen) / name;
    if (auto copied = copy_dir_recursive(*source, destination); !copied) return copied.take_error();
    return json(utf8::lossy(destination.string()));
}

}  // namespace corvane::folder

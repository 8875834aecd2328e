// Table entries of the folder area: folders and files below the data directory.
#include "commands/command_tables.hpp"
#include "commands/folder/delete_folder.hpp"
#include "commands/folder/download_folder.hpp"
#include "commands/folder/folder_tree.hpp"
#include "data_dir/data_dir.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/known_folders.hpp"

namespace corvane {
namespace {

// The handler shares its name with the function it calls, so the folder:: prefix is needed:
// without it the name would mean this handler, which takes a CommandCall.
Result<json> create_folder(CommandCall& c) {
    CORVANE_TAKE(folder_path, c.args.text("folderPath"));
    CORVANE_TAKE(dir, get_data_dir());
    return folder::create_folder(dir, folder_path);
}

Result<json> delete_folder(CommandCall& c) {
    CORVANE_TAKE(folder_path, c.args.text("folderPath"));
    CORVANE_TAKE(dir, get_data_dir());
    return folder::delete_folder(dir, folder_path);
}

// Both paths are handed on as given; folder::move_item resolves them against the data directory
// and refuses the directory itself.
Result<json> move_item(CommandCall& c) {
    CORVANE_TAKE(old_path, c.args.text("oldPath"));
    CORVANE_TAKE(new_path, c.args.text("newPath"));
    CORVANE_TAKE(dir, get_data_dir());
    return folder::move_item(dir, old_path, new_path);
}

// The contents go through unchanged, and an empty text is not treated specially here.
Result<json> write_text_file(CommandCall& c) {
    CORVANE_TAKE(path, c.args.text("path"));
    CORVANE_TAKE(contents, c.args.text("contents"));
    CORVANE_TAKE(dir, get_data_dir());
    return folder::write_text_file(dir, path, contents);
}

Result<json> download_folder(CommandCall& c) {
    folder::FolderExport request;
    CORVANE_TAKE(folder_id, c.args.text("folderId"));
    CORVANE_TAKE(folder_name, c.args.text("folderName"));
    CORVANE_TAKE(user_id, c.args.text("userId"));
    CORVANE_TAKE(parent_id, c.args.optional_text("parentId"));
    // The values are assigned by position and must follow the field order of FolderExport:
    // folder_id, folder_name, user_id, parent_id. The first three are all strings, so a swapped
    // pair would still compile and export the wrong path.
    request = {std::move(folder_id), std::move(folder_name), std::move(user_id), std::move(parent_id)};
    CORVANE_TAKE(dir, get_data_dir());
    // Without a registered dialog service there is no way to ask for a destination, so the command
    // fails here before anything is looked up on disk.
    auto dialogs = c.app.state<platform::FileDialogs>();
    if (!dialogs) return fail("打开对话框失败: 没有可用的文件对话框");
    // The downloads folder may be absent; folder::download_folder reports that itself, after it
    // has checked the source.
    return folder::download_folder(dir, platform::downloads_folder(), *dialogs, request);
}

// Each row ties a command name to how it is run and to its handler, so all handlers share one
// signature.
constexpr Command kCommands[] = {
    {"create_folder", RunOn::Task, create_folder},
    {"delete_folder", RunOn::Task, delete_folder},
    // Waits on the folder dialog, then copies a whole tree.
    {"download_folder", RunOn::Blocking, download_folder},
    {"move_item", RunOn::Task, move_item},
    {"write_text_file", RunOn::Task, write_text_file},
};

}  // namespace

// The table has static storage, so what is returned here can go on referring to its rows.
CommandTable folder_commands() { return kCommands; }

}  // namespace corvane

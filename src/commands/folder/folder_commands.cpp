// Table entries of the folder area: folders and files below the data directory.
#include "commands/command_tables.hpp"
#include "commands/data_dir.hpp"
#include "commands/folder/delete_folder.hpp"

namespace corvane {
namespace {

Result<json> delete_folder(CommandCall& c) {
    CORVANE_TAKE(folder_path, c.args.text("folderPath"));
    CORVANE_TAKE(dir, get_data_dir());
    return folder::delete_folder(dir, folder_path);
}

constexpr Command kCommands[] = {
    {"delete_folder", RunOn::Task, delete_folder},
};

}  // namespace

CommandTable folder_commands() { return kCommands; }

}  // namespace corvane

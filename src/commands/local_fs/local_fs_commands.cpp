// Table entries of the local file-system area: known folders and files anywhere on the machine.
#include "commands/command_tables.hpp"
#include "commands/local_fs/known_folder_paths.hpp"
#include "commands/local_fs/list_directory.hpp"

namespace corvane {
namespace {

Result<json> list_directory(CommandCall& c) {
    CORVANE_TAKE(path, c.args.text("path"));
    return local_fs::list_directory(path);
}

Result<json> get_local_data_path(CommandCall&) { return local_fs::get_local_data_path(); }

constexpr Command kCommands[] = {
    {"get_local_data_path", RunOn::Inline, get_local_data_path},
    {"list_directory", RunOn::Task, list_directory},
};

}  // namespace

CommandTable local_fs_commands() { return kCommands; }

}  // namespace corvane

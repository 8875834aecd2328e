// Table entries of the local file-system area: known folders and files anywhere on the machine.
#include "commands/command_tables.hpp"
#include "commands/local_fs/known_folder_paths.hpp"
#include "commands/local_fs/list_directory.hpp"
#include "commands/local_fs/local_files.hpp"

namespace corvane {
namespace {

// The path is used as given, with no data directory put in front, unlike in the folder commands.
// The local_fs:: prefix keeps the call from meaning this handler.
Result<json> list_directory(CommandCall& c) {
    CORVANE_TAKE(path, c.args.text("path"));
    return local_fs::list_directory(path);
}

Result<json> read_local_file(CommandCall& c) {
    CORVANE_TAKE(path, c.args.text("path"));
    return local_fs::read_local_file(path);
}

// Takes both arguments before anything is written; missing parent directories are created by the
// function it calls.
Result<json> write_local_file(CommandCall& c) {
    CORVANE_TAKE(path, c.args.text("path"));
    CORVANE_TAKE(content, c.args.text("content"));
    return local_fs::write_local_file(path, content);
}

Result<json> create_local_directory(CommandCall& c) {
    CORVANE_TAKE(path, c.args.text("path"));
    return local_fs::create_local_directory(path);
}

// One command serves files, links and whole directories; local_fs::delete_local_file tells them
// apart.
Result<json> delete_local_file(CommandCall& c) {
    CORVANE_TAKE(path, c.args.text("path"));
    return local_fs::delete_local_file(path);
}

// These four need no arguments but still accept a CommandCall, because the rows of the table share
// one handler type.
Result<json> get_local_data_path(CommandCall&) { return local_fs::get_local_data_path(); }
Result<json> get_desktop_path(CommandCall&) { return local_fs::get_desktop_path(); }
Result<json> get_downloads_path(CommandCall&) { return local_fs::get_downloads_path(); }
Result<json> get_documents_path(CommandCall&) { return local_fs::get_documents_path(); }

// get_local_data_path is the one row that runs inline, so its handler must stay quick; the rest,
// which may touch slow disks, run as tasks. A new handler that reads or writes files belongs with
// those.
constexpr Command kCommands[] = {
    {"create_local_directory", RunOn::Task, create_local_directory},
    {"delete_local_file", RunOn::Task, delete_local_file},
    {"get_desktop_path", RunOn::Task, get_desktop_path},
    {"get_documents_path", RunOn::Task, get_documents_path},
    {"get_downloads_path", RunOn::Task, get_downloads_path},
    {"get_local_data_path", RunOn::Inline, get_local_data_path},
    {"list_directory", RunOn::Task, list_directory},
    {"read_local_file", RunOn::Task, read_local_file},
    {"write_local_file", RunOn::Task, write_local_file},
};

}  // namespace

// Returns the table with static storage, so its rows outlive the call.
CommandTable local_fs_commands() { return kCommands; }

}  // namespace corvane

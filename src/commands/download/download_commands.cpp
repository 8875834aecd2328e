// Table entries of the download area: downloads over HTTP(S) and ZIP extraction.
#include "commands/command_tables.hpp"
#include "commands/download/download.hpp"
#include "commands/download/unzip_file.hpp"

namespace corvane {
namespace {

Result<json> download_file(CommandCall& c) {
    CORVANE_TAKE(url, c.args.text("url"));
    CORVANE_TAKE(save_path, c.args.text("savePath"));
    return download::download_file(url, save_path);
}

Result<json> download_file_with_progress(CommandCall& c) {
    CORVANE_TAKE(id, c.args.text("id"));
    CORVANE_TAKE(url, c.args.text("url"));
    CORVANE_TAKE(save_path, c.args.text("savePath"));
    return download::download_file_with_progress(c.app, id, url, save_path);
}

Result<json> unzip_file(CommandCall& c) {
    CORVANE_TAKE(zip_path, c.args.text("zipPath"));
    CORVANE_TAKE(target_path, c.args.text("targetPath"));
    return download::unzip_file(zip_path, target_path);
}

// Downloads may wait on the network for as long as the peer likes, and an extraction is long blocking file
// I/O: each gets a thread of its own.
constexpr Command kCommands[] = {
    {"download_file", RunOn::Blocking, download_file},
    {"download_file_with_progress", RunOn::Blocking, download_file_with_progress},
    {"unzip_file", RunOn::Blocking, unzip_file},
};

}  // namespace

CommandTable download_commands() { return kCommands; }

}  // namespace corvane

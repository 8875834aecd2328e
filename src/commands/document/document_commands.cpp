// Table entries of the document area: file dialogs and documents.
#include <future>

#include "commands/command_tables.hpp"
#include "commands/document/document_file.hpp"
#include "commands/document/open_document_dialog.hpp"
#include "data_dir/data_dir.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/known_folders.hpp"
#include "platform/opener.hpp"

namespace corvane {
namespace {

constexpr const char* kNoDialogs = "打开对话框失败: 没有可用的文件对话框";

// The dialogs are looked up on each call, and the null check must come before the dereference:
// without them the command answers with an error.
Result<json> open_document_dialog(CommandCall& c) {
    auto dialogs = c.app.state<platform::FileDialogs>();
    if (!dialogs) return fail(kNoDialogs);
    return document::open_document_dialog(*dialogs);
}

// Waits for the desktop to start the application (GIO answers on the main loop).
std::optional<std::string> open_with_desktop(const std::filesystem::path& file) {
    // The callback holds a share of the promise, so the promise outlives whichever side finishes
    // last: this function may return as soon as the value is set, while set_value is still
    // unwinding on the other thread.
    auto started = std::make_shared<std::promise<std::optional<std::string>>>();
    auto answer = started->get_future();
    platform::open_file_with_default_app(
        file.string(), [started](std::optional<std::string> error) { started->set_value(std::move(error)); });
    // Blocks until the callback has run. On the main loop this would wait for an answer that the
    // same loop has to deliver.
    return answer.get();
}

Result<json> open_document_file(CommandCall& c) {
    CORVANE_TAKE(document_id, c.args.text("documentId"));
    CORVANE_TAKE(user_id, c.args.text("userId"));
    CORVANE_TAKE(extension, c.args.text("extension"));
    CORVANE_TAKE(parent_id, c.args.optional_text("parentId"));
    CORVANE_TAKE(dir, get_data_dir());
    return document::open_document_file(
        dir, {std::move(document_id), std::move(user_id), std::move(extension), std::move(parent_id)},
        open_with_desktop);
}

Result<json> save_document_dialog(CommandCall& c) {
    CORVANE_TAKE(document_id, c.args.text("documentId"));
    CORVANE_TAKE(content, c.args.text("content"));
    CORVANE_TAKE(suggested_name, c.args.text("suggestedName"));
    CORVANE_TAKE(extension, c.args.text("extension"));
    auto dialogs = c.app.state<platform::FileDialogs>();
    if (!dialogs) return fail(kNoDialogs);
    // The downloads folder may be absent; it is passed on unchecked because the callee reports
    // that case with its own error.
    return document::save_document_dialog(
        platform::downloads_folder(), *dialogs,
        {std::move(document_id), std::move(content), std::move(suggested_name), std::move(extension)});
}

constexpr Command kCommands[] = {
    // Dialogs wait on the user; opening waits on the desktop: neither may hold a pool worker.
    {"open_document_dialog", RunOn::Blocking, open_document_dialog},
    {"open_document_file", RunOn::Blocking, open_document_file},
    {"save_document_dialog", RunOn::Blocking, save_document_dialog},
};

}  // namespace

// The array has static storage, so the returned table may go on referring to its entries for the
// life of the process.
CommandTable document_commands() { return kCommands; }

}  // namespace corvane

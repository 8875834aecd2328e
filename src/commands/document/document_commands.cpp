// Table entries of the document area: file dialogs and documents.
#include "commands/command_tables.hpp"
#include "commands/document/open_document_dialog.hpp"
#include "platform/file_dialogs.hpp"

namespace corvane {
namespace {

Result<json> open_document_dialog(CommandCall& c) {
    auto dialogs = c.app.state<platform::FileDialogs>();
    if (!dialogs) return fail("打开对话框失败: 没有可用的文件对话框");
    return document::open_document_dialog(*dialogs);
}

constexpr Command kCommands[] = {
    {"open_document_dialog", RunOn::Blocking, open_document_dialog},
};

}  // namespace

CommandTable document_commands() { return kCommands; }

}  // namespace corvane

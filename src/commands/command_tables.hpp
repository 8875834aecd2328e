// The command tables each area exports; dispatch merges them.
#pragma once

#include "shared/command_context.hpp"

namespace corvane {

CommandTable storage_commands();
CommandTable folder_commands();
CommandTable document_commands();
CommandTable local_fs_commands();
CommandTable download_commands();
CommandTable mcp_commands();
CommandTable mission_commands();

}  // namespace corvane

// The program's own commands: the table of names and the dispatcher that runs and answers them.
#pragma once

#include <span>
#include <string_view>

#include "shared/app.hpp"

namespace corvane {

// Called on the main thread. False for a name not in the table (the caller then rejects with
// "Command {} not found"); otherwise the invocation is owned and answered exactly once through its
// reply: at once for get_local_data_path, else from a runtime task. Never throws.
bool dispatch_command(Invocation inv);

// The names in the table, sorted.
std::span<const std::string_view> command_names();

}  // namespace corvane

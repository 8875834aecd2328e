// What a command body gets (its arguments and the application handle of the calling web view) and what an
// area's command table holds.
#pragma once

#include <span>
#include <string_view>

#include "core/args.hpp"
#include "core/json.hpp"
#include "core/result.hpp"
#include "shared/app.hpp"

namespace corvane {

struct CommandCall {
    Args& args;
    const AppHandle& app;
};

using CommandBody = Result<json> (*)(CommandCall& call);

enum class RunOn {
    Inline,    // on the main thread, before dispatch returns: only for answers that cost nothing
    Task,      // a task on the runtime's pool
    Blocking,  // a thread of its own: the body waits on the user or on long I/O (dialogs, copies, downloads)
};

// One entry of an area's command table.
struct Command {
    std::string_view name;
    RunOn run_on;
    CommandBody body;
};

using CommandTable = std::span<const Command>;

}  // namespace corvane

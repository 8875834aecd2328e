// What a command body gets: its arguments and the application handle of the calling web view.
#pragma once

#include "core/args.hpp"
#include "core/json.hpp"
#include "core/result.hpp"
#include "lib/app.hpp"

namespace corvane {

struct CommandCall {
    Args& args;
    const AppHandle& app;
};

using CommandBody = Result<json> (*)(CommandCall& call);

}  // namespace corvane

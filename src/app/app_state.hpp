// The host-wide managed state (MCP process table, scheduler slot, secret key) and the setup hook.
#pragma once

#include "shared/app.hpp"

namespace corvane {

// Registers MCPProcessState and SchedulerState empty, and the user's secret key ring.
void register_managed_state(ManagedState& state);

// Called once on the main thread after the window exists: spawns the scheduler start-up task and returns.
void setup_app(const AppHandle& app);

}  // namespace corvane

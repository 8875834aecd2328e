// The host-wide managed state (MCP process table, scheduler slot, secret key) and the setup hook.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "commands/mission/scheduler_state.hpp"
#include "shared/app.hpp"

namespace corvane {

struct MCPProcess;
class SecretKeyRing;

// The MCP process table: process id → process, under a blocking mutex.
struct MCPProcessState {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<MCPProcess>> processes;
};

// Registers MCPProcessState and SchedulerState empty, and the user's secret key ring.
void register_managed_state(ManagedState& state);

// Called once on the main thread after the window exists: spawns the scheduler start-up task and returns.
void setup_app(const AppHandle& app);

// The scheduler start-up task: creates the mission scheduler, starts it and stores it in the slot.
void setup_scheduler(const AppHandle& app);

}  // namespace corvane

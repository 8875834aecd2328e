// The host-wide managed state (MCP process table, scheduler slot, secret key) and the setup hook.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "lib/app.hpp"

namespace corvane {

struct MCPProcess;
class MissionScheduler;
class SecretKeyRing;

// The MCP process table: process id → process, under a blocking mutex.
struct MCPProcessState {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<MCPProcess>> processes;
};

// The scheduler slot: empty until the scheduler start-up task stores the scheduler.
struct SchedulerState {
    std::mutex mutex;
    std::shared_ptr<MissionScheduler> scheduler;
};

// Registers MCPProcessState and SchedulerState empty, and the user's secret key ring.
void register_managed_state(ManagedState& state);

// Called once on the main thread after the window exists: spawns the scheduler start-up task and returns.
void setup_app(const AppHandle& app);

}  // namespace corvane

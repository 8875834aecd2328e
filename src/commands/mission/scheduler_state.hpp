// The scheduler slot: empty until the start-up task stores the one mission scheduler, then never emptied.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "scheduler/clock.hpp"
#include "shared/app.hpp"

namespace corvane {

class MissionScheduler;

struct SchedulerState {
    std::mutex mutex;
    std::shared_ptr<MissionScheduler> scheduler;
    // Set when the start-up task has finished, with a scheduler or without one.
    bool settled = false;
    std::condition_variable settled_changed;
    // The time source of records and of the scheduler; fixed before the first command.
    std::shared_ptr<scheduler::Clock> clock = scheduler::system_clock();
};

// Ends the start-up: stores the scheduler (none when creating it failed) and wakes whoever waits for it.
void settle_scheduler(SchedulerState& state, std::shared_ptr<MissionScheduler> scheduler);

// The scheduler start-up task: creates the mission scheduler, starts it and stores it in the slot.
void setup_scheduler(const AppHandle& app);

// How long init_scheduler waits for the start-up task before it answers without loading.
inline constexpr std::chrono::seconds kSchedulerReadyWait{30};

}  // namespace corvane

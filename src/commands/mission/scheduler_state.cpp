#include "commands/mission/scheduler_state.hpp"

namespace corvane {

void settle_scheduler(SchedulerState& state, std::shared_ptr<MissionScheduler> scheduler) {
    {
        std::lock_guard lock(state.mutex);
        if (!state.scheduler) state.scheduler = std::move(scheduler);
        state.settled = true;
    }
    state.settled_changed.notify_all();
}

}  // namespace corvane

/*
 * Creates the mission scheduler at start-up and publishes it in the shared slot, waking commands
 * that wait for it. It is stored only after it has been started.
 */
#include "commands/mission/scheduler_state.hpp"

#include "core/log.hpp"
#include "core/runtime.hpp"
#include "scheduler/mission_scheduler.hpp"

namespace corvane {

void settle_scheduler(SchedulerState& state, std::shared_ptr<MissionScheduler> scheduler) {
    {
        std::lock_guard lock(state.mutex);
        // The first scheduler stored stays; a later call can neither replace nor clear it.
        if (!state.scheduler) state.scheduler = std::move(scheduler);
        state.settled = true;
    }
    state.settled_changed.notify_all();
}

void setup_scheduler(const AppHandle& app) {
    auto state = app.state<SchedulerState>();
    if (!state) return;
    auto created =
        MissionScheduler::create(app, state->clock, [](scheduler::Task task) { runtime::spawn(std::move(task)); });
    if (!created) {
        log::info("app_lib", "[Scheduler] 调度器初始化失败: {}", created.error());
        // Settling without a scheduler frees waiting commands at once instead of after the full 30
        // seconds.
        settle_scheduler(*state, nullptr);
        return;
    }
    auto scheduler = std::move(*created);
    (void)scheduler->load_missions();  // no device is bound yet: init_scheduler takes up its missions
    (void)scheduler->start_scheduler();
    settle_scheduler(*state, std::move(scheduler));
    log::info("app_lib", "[Scheduler] 调度器初始化完成");
}

}  // namespace corvane

// Table entries of the mission area: the scheduler's device and loading, and the mission commands.
#include "commands/command_tables.hpp"
#include "commands/mission/scheduler_state.hpp"
#include "core/log.hpp"
#include "mission_storage/mission_files.hpp"
#include "scheduler/mission_scheduler.hpp"

namespace corvane {
namespace {

constexpr const char* kTarget = "app_lib::commands::mission";
constexpr const char* kNotReady = "任务调度器尚未初始化";

// Gives shared ownership of the slot. A missing slot is a wiring error of the program, not
// something the page can cause, hence an exception and not a failed Result. An empty slot is
// normal and is left to the callers to check.
std::shared_ptr<SchedulerState> slot_of(const CommandCall& c) {
    auto state = c.app.state<SchedulerState>();
    if (!state) throw std::logic_error("the scheduler slot is not registered");
    return state;
}

Result<json> init_scheduler(CommandCall& c) {
    CORVANE_TAKE(device_id, c.args.text("deviceId"));
    auto state = slot_of(c);
    // A unique_lock, because the wait below has to release the mutex; settle_scheduler needs it to
    // store the scheduler.
    std::unique_lock lock(state->mutex);
    // Before the start-up task has stored the scheduler, wait for it instead of leaving the missions dormant.
    state->settled_changed.wait_for(lock, kSchedulerReadyWait, [&] { return state->settled; });
    // Null is answered on this path too, so the page cannot tell from the answer whether missions
    // were loaded. It covers a wait that ran out, a scheduler that could not be created and a
    // device id that is refused.
    if (!state->scheduler || !mission_storage::is_safe_device_id(device_id)) return json(nullptr);
    // The device must be bound before load_missions, which takes up the missions of the bound
    // device.
    state->scheduler->set_device_id(std::move(device_id));
    (void)state->scheduler->load_missions();  // its failures leave the device bound and nothing taken up
    return json(nullptr);
}

// Works in the order check, file, job, so that a refusal leaves nothing behind: a bad trigger or
// device id stops before the file is written, and a job that cannot be added takes the file away
// again.
Result<json> create_mission(CommandCall& c) {
    CORVANE_TAKE(device_id, c.args.text("deviceId"));
    CORVANE_TAKE(name, c.args.text("name"));
    CORVANE_TAKE(description, c.args.text("description"));
    CORVANE_TAKE(conversation_id, c.args.text("conversationId"));
    CORVANE_TAKE(trigger_type, c.args.text("triggerType"));
    CORVANE_TAKE(cron, c.args.optional_text("cron"));
    CORVANE_TAKE(interval_secs, c.args.optional_whole_number("intervalSecs"));
    CORVANE_TAKE(prompt, c.args.text("prompt"));
    CORVANE_TAKE(model_id, c.args.optional_text("modelId"));

    // Only the field that belongs to the type is kept. Type "interval" with intervalSecs 600 and a
    // cron text gives {Interval, nullopt, 600}, and the cron text is dropped; "once" uses the same
    // seconds field.
    MissionTrigger trigger;
    if (trigger_type == "cron") trigger = {TriggerType::Cron, std::move(cron), std::nullopt};
    else if (trigger_type == "interval") trigger = {TriggerType::Interval, std::nullopt, interval_secs};
    else if (trigger_type == "once") trigger = {TriggerType::Once, std::nullopt, interval_secs};
    else return fail("无效的触发类型");
    if (!mission_storage::is_safe_device_id(device_id)) return fail(mission_storage::kInvalidDeviceId);

    auto state = slot_of(c);
    // Time comes from the slot's clock, the one the scheduler was created with, so records and
    // jobs agree on it. The check gets one reading, while make_mission gets the function itself.
    const auto clock = state->clock;
    auto now = [clock] { return scheduler::unix_seconds(*clock); };
    // A trigger that no job can be made of is refused before anything is stored.
    if (auto checked = check_mission_trigger(trigger, now()); !checked) return checked.take_error();

    Mission mission =
        make_mission(std::move(name), std::move(description), std::move(conversation_id), std::move(trigger),
                     MissionWorkflow{std::move(prompt), std::move(model_id), {}}, now);
    if (auto saved = mission_storage::save_mission_file(device_id, mission); !saved) return saved.take_error();

    Result<void> added;
    {
        // The lock covers the scheduler calls alone; the file work before and after runs without
        // it. With an empty slot no job is added and `added` keeps its initial value.
        std::lock_guard lock(state->mutex);
        if (state->scheduler) {
            state->scheduler->set_device_id(device_id);
            added = state->scheduler->add_mission(mission);
        }
    }
    if (!added) {
        (void)mission_storage::delete_mission_file(device_id, mission.id);  // no file for a mission without a job
        return added.take_error();
    }
    log::info(kTarget, "[Mission] 任务已创建: {}", mission.id);
    // Sent only once file and job are both dealt with, so a page that reloads its list on this
    // event does not come too early.
    c.app.emit("mission-changed", nullptr);
    return to_json(mission);
}

Result<json> list_missions(CommandCall& c) {
    auto state = slot_of(c);
    std::lock_guard lock(state->mutex);
    // An empty slot is an error here, not an empty list, so the page can tell "not ready" from "no
    // missions".
    if (!state->scheduler) return fail(kNotReady);
    json out = json::array();
    for (const Mission& mission : state->scheduler->all_missions()) out.push_back(to_json(mission));
    return out;
}

Result<json> get_mission(CommandCall& c) {
    CORVANE_TAKE(id, c.args.text("id"));
    auto state = slot_of(c);
    std::lock_guard lock(state->mutex);
    if (!state->scheduler) return fail(kNotReady);
    auto mission = state->scheduler->find_mission(id);
    // An unknown id is answered with null and is no error. The JSON is built while the lock is
    // still held.
    return mission ? to_json(*mission) : json(nullptr);
}

Result<json> delete_mission(CommandCall& c) {
    CORVANE_TAKE(id, c.args.text("id"));
    CORVANE_TAKE(device_id, c.args.text("deviceId"));
    // Checked before the scheduler is touched, so a refused device id leaves the job running as
    // well.
    if (!mission_storage::is_safe_device_id(device_id)) return fail(mission_storage::kInvalidDeviceId);
    auto state = slot_of(c);
    {
        std::lock_guard lock(state->mutex);
        // The job goes before the file, so it cannot come due for a mission whose file is already
        // gone. If deleting the file then fails, the job stays removed and the error is returned
        // without an event.
        if (state->scheduler) state->scheduler->remove_mission(id);
    }
    if (auto removed = mission_storage::delete_mission_file(device_id, id); !removed) return removed.take_error();
    log::info(kTarget, "[Mission] 任务已删除: {}", id);
    c.app.emit("mission-changed", nullptr);
    return json(nullptr);
}

constexpr Command kCommands[] = {
    // Waits for the scheduler's start-up, so it gets a thread of its own rather than a pool worker.
    {"init_scheduler", RunOn::Blocking, init_scheduler}, {"create_mission", RunOn::Task, create_mission},
    {"list_missions", RunOn::Task, list_missions},       {"get_mission", RunOn::Task, get_mission},
    {"delete_mission", RunOn::Task, delete_mission},
};

}  // namespace

// kCommands has static storage, so a view of it stays valid for as long as the program runs.
CommandTable mission_commands() { return kCommands; }

}  // namespace corvane

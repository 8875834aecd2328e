/*
 * Turns missions into scheduler jobs and reports their firings as app events. add_mission builds a
 * job whose task holds a shared JobContext, then records the mission and its job id in two maps
 * with separate mutexes. A firing looks the mission up again by id, so a removed or inactive one
 * emits nothing. Cron and one-time missions fire straight from their job, while an interval
 * mission's job starts a chain of timers. load_missions sends stored missions through the same
 * path after dealing with overdue ones; it and the adding of active missions need set_device_id
 * first.
 */
#include "scheduler/mission_scheduler.hpp"

#include <limits>

#include "core/log.hpp"
#include "mission_storage/mission_files.hpp"

namespace corvane {

namespace {
constexpr const char* kTarget = "app_lib::scheduler";
constexpr const char* kNoDevice = "device_id 未设置，请先调用 init_scheduler";
constexpr const char* kCronMissing = "Cron任务缺少cron表达式";
constexpr const char* kCronFailed = "创建Cron任务失败: ";
constexpr const char* kIntervalMissing = "间隔任务缺少interval_secs";
constexpr const char* kIntervalFailed = "创建间隔任务失败: ";
constexpr const char* kOnceMissing = "一次性任务需要interval_secs";
constexpr const char* kOnceFailed = "创建一次性任务失败: ";

// What each firing of a mission's job works on: copies taken when the job was made.
struct JobContext {
    AppHandle app;
    // The same map the MissionScheduler works on, so a firing sees the mission as it is then.
    std::shared_ptr<MissionMap> missions;
    std::shared_ptr<scheduler::JobScheduler> jobs;
    std::string mission_id;
    // set_device_id does not reach jobs already built; they keep this id.
    std::string device_id;
};

// Returns a copy so that the mutex is free again before events are emitted or files deleted.
std::optional<Mission> copy_of(MissionMap& map, const std::string& id) {
    std::lock_guard lock(map.mutex);
    auto it = map.missions.find(id);
    if (it == map.missions.end()) return std::nullopt;
    return it->second;
}

void trigger_mission(const JobContext& ctx, bool one_time) {
    auto mission = copy_of(*ctx.missions, ctx.mission_id);
    // The cron job of an inactive mission stays scheduled; its occurrences just pass without an
    // event.
    if (!mission || mission->status != MissionStatus::Active) return;
    log::info(kTarget, "[Scheduler] 触发任务: {} - {}", mission->id, mission->name);
    ctx.app.emit("mission-trigger", to_json(*mission));
    if (!one_time) return;
    {
        // Erased before the last event below, so a listener that asks for the list no longer finds
        // the mission. Its job id stays in job_ids_, which add_mission allows for.
        std::lock_guard lock(ctx.missions->mutex);
        ctx.missions->missions.erase(ctx.mission_id);
    }
    (void)mission_storage::delete_mission_file(ctx.device_id, ctx.mission_id);
    log::info(kTarget, "[Scheduler] 一次性任务已删除: {}", ctx.mission_id);
    // The set of missions has changed: the notification centre lists it again.
    ctx.app.emit("mission-changed", nullptr);
}

// One cycle of an interval mission's loop: sleep, check, fire, and go again.
void run_interval_mission(std::shared_ptr<const JobContext> ctx, std::uint64_t interval_secs) {
    const auto started = ctx->jobs->clock().steady();
    // Each cycle sets one timer and returns, so the cycles do not nest on the stack. The seconds
    // have passed check_delay in one_shot, so the cast and the nanosecond count fit.
    ctx->jobs->after(std::chrono::seconds(static_cast<std::int64_t>(interval_secs)), [ctx, interval_secs, started] {
        const auto delay = ctx->jobs->clock().steady() - started;
        auto still = copy_of(*ctx->missions, ctx->mission_id);
        // The one way out of the loop. A timer is not a job and cannot be removed, so
        // remove_mission ends the loop by taking the mission out of the map.
        if (!still || still->status != MissionStatus::Active) {
            log::info(kTarget, "[Scheduler] 间隔任务已停止: {}", ctx->mission_id);
            log::info(kTarget, "[Scheduler] 间隔任务循环结束: {}", ctx->mission_id);
            return;
        }
        // The mission may have been removed since the check above. Then this cycle emits nothing
        // and the next one ends the loop.
        auto mission = copy_of(*ctx->missions, ctx->mission_id);
        if (mission) {
            log::info(kTarget, "[Scheduler] 触发任务: {} - {} (延迟: {})", mission->id, mission->name,
                      format_delay(std::chrono::duration_cast<std::chrono::nanoseconds>(delay)));
            ctx->app.emit("mission-trigger", to_json(*mission));
        }
        // The next wait begins after this firing, so time spent here or in the executor pushes
        // later firings back and is not caught up.
        run_interval_mission(ctx, interval_secs);
    });
}

Result<scheduler::Job> build_mission_job(std::shared_ptr<const JobContext> ctx, const MissionTrigger& trigger) {
    auto& jobs = *ctx->jobs;
    // Puts the mission's message in front of the scheduler's error kind, such as ParseSchedule.
    auto wrap = [](Result<scheduler::Job> job, const char* prefix) -> Result<scheduler::Job> {
        if (!job) return fail(prefix + job.error());
        return job;
    };
    switch (trigger.trigger_type) {
        case TriggerType::Cron:
            if (!trigger.cron) return fail(kCronMissing);
            return wrap(jobs.cron_job(*trigger.cron, [ctx] { trigger_mission(*ctx, false); }), kCronFailed);
        case TriggerType::Interval: {
            // Zero counts as missing; the loop would otherwise fire again without a pause.
            if (!trigger.interval_secs || *trigger.interval_secs == 0) return fail(kIntervalMissing);
            const std::uint64_t secs = *trigger.interval_secs;
            // The job itself emits nothing; it starts the loop, which sleeps first. With 60 s the
            // job runs at 60 s and the first event comes at about 120 s.
            return wrap(jobs.one_shot(secs, [ctx, secs] { run_interval_mission(ctx, secs); }), kIntervalFailed);
        }
        case TriggerType::Once:
            if (!trigger.interval_secs || *trigger.interval_secs == 0) return fail(kOnceMissing);
            // Here interval_secs is a single delay, counted from the moment the job is made.
            return wrap(jobs.one_shot(*trigger.interval_secs, [ctx] { trigger_mission(*ctx, true); }), kOnceFailed);
    }
    return fail(kCronMissing);
}

std::int64_t seconds_between(std::int64_t earlier, std::int64_t later) {
    // The difference of two 64-bit values can need 65 bits: from the lowest value to 0 is 2^63,
    // one above the maximum, and is capped. Only the upper end is capped, as the caller passes
    // earlier no greater than later.
    const __int128 d = static_cast<__int128>(later) - earlier;
    if (d > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(d);
}
}  // namespace

// Applies the checks of build_mission_job without making a job, so a bad trigger can be refused
// beforehand with the same messages. A change to the rules there belongs here too.
Result<void> check_mission_trigger(const MissionTrigger& trigger, std::int64_t now, const platform::TimeZone& zone) {
    auto wrap = [](Result<void> checked, const char* prefix) -> Result<void> {
        if (!checked) return fail(prefix + checked.error());
        return {};
    };
    switch (trigger.trigger_type) {
        case TriggerType::Cron: {
            if (!trigger.cron) return fail(kCronMissing);
            auto schedule = scheduler::JobScheduler::check_cron(*trigger.cron, now, zone);
            if (!schedule) return fail(kCronFailed + schedule.error());
            return {};
        }
        case TriggerType::Interval:
            if (!trigger.interval_secs || *trigger.interval_secs == 0) return fail(kIntervalMissing);
            return wrap(scheduler::JobScheduler::check_delay(*trigger.interval_secs), kIntervalFailed);
        case TriggerType::Once:
            if (!trigger.interval_secs || *trigger.interval_secs == 0) return fail(kOnceMissing);
            return wrap(scheduler::JobScheduler::check_delay(*trigger.interval_secs), kOnceFailed);
    }
    return {};
}

std::string format_delay(std::chrono::nanoseconds delay) {
    // A negative delay is shown as zero.
    const std::int64_t total = std::max<std::int64_t>(0, delay.count());
    auto with_fraction = [](std::int64_t whole, std::int64_t fraction, int digits, const char* unit) {
        std::string out = std::to_string(whole);
        if (fraction) {
            std::string f = std::to_string(fraction);
            // to_string loses leading zeros, so the fraction is padded to the unit's full width
            // before trailing zeros go. 1,050,000,000 ns leaves 50000000, padded to 050000000, and
            // gives 1.05s.
            f.insert(0, static_cast<std::size_t>(digits) - f.size(), '0');
            while (!f.empty() && f.back() == '0') f.pop_back();
            out += "." + f;
        }
        return out + unit;
    };
    if (total >= 1'000'000'000) return with_fraction(total / 1'000'000'000, total % 1'000'000'000, 9, "s");
    if (total >= 1'000'000) return with_fraction(total / 1'000'000, total % 1'000'000, 6, "ms");
    if (total >= 1'000) return with_fraction(total / 1'000, total % 1'000, 3, "µs");
    return std::to_string(total) + "ns";
}

Result<std::shared_ptr<MissionScheduler>> MissionScheduler::create(AppHandle app,
                                                                   std::shared_ptr<scheduler::Clock> clock,
                                                                   scheduler::Executor executor,
                                                                   const platform::TimeZone& zone) {
    auto jobs = scheduler::JobScheduler::create(std::move(clock), std::move(executor), zone);
    if (!jobs) return fail("创建调度器失败: " + jobs.error());
    return std::make_shared<MissionScheduler>(std::move(app), std::move(*jobs));
}

MissionScheduler::MissionScheduler(AppHandle app, std::shared_ptr<scheduler::JobScheduler> jobs)
    : app_(std::move(app)), job_scheduler_(std::move(jobs)) {}

Result<void> MissionScheduler::start_scheduler() {
    // Missions may be added before this call; their entries wait in the heaps until the tick
    // thread runs.
    auto started = job_scheduler_->start();
    if (!started) return fail("启动调度器失败: " + started.error());
    log::info(kTarget, "[Scheduler] 调度器已启动");
    return {};
}

void MissionScheduler::set_device_id(std::string device_id) {
    std::lock_guard lock(device_mutex_);
    device_id_ = std::move(device_id);
}

std::optional<std::string> MissionScheduler::get_device_id() {
    std::lock_guard lock(device_mutex_);
    return device_id_;
}

Result<void> MissionScheduler::add_mission(Mission mission) {
    auto device = get_device_id();
    if (!device) return fail(kNoDevice);
    // An inactive mission is held so that it can be listed, but no job is made for it and no
    // device id is stored with it.
    if (mission.status != MissionStatus::Active) {
        std::lock_guard lock(missions_->mutex);
        missions_->missions.insert_or_assign(mission.id, std::move(mission));
        return {};
    }
    // A mission that is held with its job keeps that job: one job per mission.
    if (job_id_of(mission.id) && copy_of(*missions_, mission.id)) return {};

    // A one-time mission that has fired gets here in spite of its old job id, since its map entry
    // is gone. A mission held with a job does not, and the copy passed in is dropped, so a changed
    // trigger takes effect only after remove_mission.
    auto ctx = std::make_shared<const JobContext>(JobContext{app_, missions_, job_scheduler_, mission.id, *device});
    CORVANE_TAKE(job, build_mission_job(ctx, mission.trigger));
    const Uuid job_id = job.id();
    auto added = job_scheduler_->add(std::move(job));
    if (!added) return fail("添加任务失败: " + added.error());
    {
        // Both maps are written after the job was accepted, so a failed add records nothing.
        std::lock_guard lock(job_ids_mutex_);
        job_ids_.insert_or_assign(mission.id, job_id);
    }
    {
        std::lock_guard lock(missions_->mutex);
        missions_->missions.insert_or_assign(mission.id, std::move(mission));
    }
    log::info(kTarget, "[Scheduler] 任务已添加");
    return {};
}

Result<void> MissionScheduler::load_missions() {
    // One load at a time: two together could both find a mission absent from the map and start it
    // twice.
    std::lock_guard load(load_mutex_);
    auto device = get_device_id();
    if (!device) return fail("device_id 未设置");
    const std::int64_t now = scheduler::unix_seconds(job_scheduler_->clock());
    CORVANE_TAKE(stored, mission_storage::load_all_missions(*device));
    for (Mission& mission : stored) {
        if (mission.status != MissionStatus::Active) {
            std::lock_guard lock(missions_->mutex);
            missions_->missions.insert_or_assign(mission.id, std::move(mission));
            continue;
        }
        if (copy_of(*missions_, mission.id)) continue;  // taken up before, with its job
        // Due exactly now counts as overdue. With a time of 1000 and now at 1060 the event goes
        // out at once, on this thread and not through the executor; a recurring mission is then
        // scheduled as usual.
        if (mission.next_execution_time && *mission.next_execution_time <= now) {
            log::info(kTarget, "[Scheduler] 任务已过期，立即执行: {} (过期时间: {}s前)", mission.name,
                      seconds_between(*mission.next_execution_time, now));
            app_.emit("mission-trigger", to_json(mission));
            // The event above was its one firing, so its file is deleted and no job is made.
            if (mission.trigger.trigger_type == TriggerType::Once) {
                (void)mission_storage::delete_mission_file(*device, mission.id);
                continue;
            }
        }
        auto added = add_mission(std::move(mission));
        // A mission that cannot be added is logged, and the rest still load.
        if (!added) log::info(kTarget, "[Scheduler] 加载任务失败: {}", added.error());
    }
    log::info(kTarget, "[Scheduler] 已从存储加载任务");
    app_.emit("mission-changed", nullptr);
    return {};
}

// Each lock is released before the next is taken, so there is no lock order to keep. An unknown id
// is no error, and the mission's stored file is left alone.
void MissionScheduler::remove_mission(const std::string& id) {
    std::optional<Uuid> job;
    {
        std::lock_guard lock(job_ids_mutex_);
        if (auto it = job_ids_.find(id); it != job_ids_.end()) {
            job = it->second;
            job_ids_.erase(it);
        }
    }
    if (job) job_scheduler_->remove(*job);
    {
        std::lock_guard lock(missions_->mutex);
        // For an interval mission this is what stops the timer loop, at its next wake-up.
        missions_->missions.erase(id);
    }
    log::info(kTarget, "[Scheduler] 任务已移除: {}", id);
}

std::vector<Mission> MissionScheduler::all_missions() {
    // The caller gets copies and can read them without the lock; later changes do not show in
    // them.
    std::lock_guard lock(missions_->mutex);
    std::vector<Mission> out;
    out.reserve(missions_->missions.size());
    for (const auto& [id, mission] : missions_->missions) out.push_back(mission);
    return out;
}

std::optional<Mission> MissionScheduler::find_mission(const std::string& id) { return copy_of(*missions_, id); }

// The id may belong to a job that has already fired. An interval mission's one-shot is gone once
// its loop has started, yet the id kept here stops add_mission from starting a second loop.
std::optional<Uuid> MissionScheduler::job_id_of(const std::string& mission_id) {
    std::lock_guard lock(job_ids_mutex_);
    auto it = job_ids_.find(mission_id);
    if (it == job_ids_.end()) return std::nullopt;
    return it->second;
}

}  // namespace corvane

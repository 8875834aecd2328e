// The mission scheduler in simulated time and the mission commands through the real dispatcher.
#include <gtest/gtest.h>

#include <thread>

#include "app/app_state.hpp"
#include "app/dispatch.hpp"
#include "commands/mission/scheduler_state.hpp"
#include "mission_storage/mission_files.hpp"
#include "scheduler/mission_scheduler.hpp"
#include "test_support.hpp"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using scheduler::ManualClock;

// Not on a full minute: the next five-minute mark, 22:15:00, is 100 seconds away. That keeps cron
// times distinct from times counted from the start.
constexpr std::int64_t kStart = 1'700'000'000;  // 2023-11-14 22:13:20 UTC

// Records each event with the simulated time at which it was sent.
class TimedEvents final : public EventSink {
public:
    // Has to share the scheduler's own clock, or the recorded times would mean nothing.
    explicit TimedEvents(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}
    // Stamps the event with the clock's present time, so a test must move the clock in steps to
    // see when each firing happened; advance() does so. The lock covers events sent from other
    // threads.
    void emit(const std::string& event, const json& payload) override {
        std::lock_guard lock(mutex_);
        sent_.push_back({event, payload, scheduler::unix_seconds(*clock_)});
    }
    struct Sent {
        std::string event;
        json payload;
        std::int64_t at;
    };
    // Returns copies, so a result stays valid after clear() or further events.
    std::vector<Sent> named(std::string_view event) {
        std::lock_guard lock(mutex_);
        std::vector<Sent> out;
        for (const auto& s : sent_)
            if (s.event == event) out.push_back(s);
        return out;
    }
    // Takes no lock itself: named() locks the mutex, which isn't recursive, so locking here as
    // well would deadlock.
    std::vector<std::int64_t> trigger_times(const std::string& mission_id) {
        std::vector<std::int64_t> out;
        for (const auto& s : named("mission-trigger"))
            if (s.payload["id"] == mission_id) out.push_back(s.at);
        return out;
    }
    // Drops what the setup steps sent, so that later counts cover only the action under test.
    void clear() {
        std::lock_guard lock(mutex_);
        sent_.clear();
    }

private:
    std::shared_ptr<ManualClock> clock_;
    std::mutex mutex_;
    std::vector<Sent> sent_;
};

class MissionSchedulerTest : public ::testing::Test {
protected:
    // Cron expressions are read in local time, so the zone is fixed to UTC to give the same firing
    // times on every machine. The slot is registered without a scheduler; until a test calls
    // make_ready(), commands see one that isn't ready.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        slot->clock = clock;
        state->manage(slot);
    }

    // What the start-up task does, with firings run at once on the thread that moves the clock.
    void make_ready() {
        // Running each task inline means a firing's events are recorded before run_due() returns,
        // so tests need no waiting.
        auto created = MissionScheduler::create(app, clock, [](scheduler::Task task) { task(); });
        ASSERT_TRUE(created);
        scheduler = *created;
        // Puts the scheduler where the commands look for it and releases an init_scheduler call
        // that is already waiting.
        settle_scheduler(*slot, scheduler);
    }

    // Moves simulated time forward, firing everything that comes due on the way in order.
    void advance(std::chrono::nanoseconds by) {
        // Needs make_ready() first, since the scheduler pointer is null until then.
        auto& jobs = scheduler->jobs();
        const auto end = clock->steady() + by;
        while (true) {
            // Asked again on each round, because a firing may have planned the next one. Jumping
            // straight to the end would stamp every event with the same final time.
            auto next = jobs.until_next_due();
            // The comparison is strict, so a job due exactly at the end still fires: with an
            // interval of 120, advance(600s) includes the firing at +600.
            if (!next || clock->steady() + *next > end) break;
            // An overdue job gives zero or a negative wait; it runs at the present time and the
            // clock never moves back.
            if (next->count() > 0) clock->advance(*next);
            jobs.run_due();
        }
        // Covers the rest of the span after the last firing, or all of it when no job was due.
        clock->advance(end - clock->steady());
        jobs.run_due();
    }

    // Sends a command through the dispatcher and blocks until it is answered. An unknown command
    // or a missing answer is recorded as a failure, and the default Answer lets the test go on
    // without reading an empty optional.
    test::Answer call(std::string command, json args) {
        auto reply = std::make_shared<test::WaitReply>();
        EXPECT_TRUE(dispatch_command(Invocation{command, std::move(args), reply, app})) << command;
        auto answer = reply->wait();
        EXPECT_TRUE(answer) << command << ": no answer";
        return answer.value_or(test::Answer{});
    }

    // Returns the new mission, or the error text if creation failed, so callers check is_object()
    // before they use the fields.
    json create(json args) {
        json full = {
            {"deviceId", "dev"}, {"name", "任务"}, {"description", "d"}, {"conversationId", "conv"}, {"prompt", "p"}};
        // The caller's arguments win over the defaults above.
        full.update(args);
        return call("create_mission", full).value;
    }

    fs::path missions_dir() const { return xdg.data_dir() / "user_dev" / "missions"; }
    std::size_t files() const {
        // Iterating over a missing folder would throw, and before the first save there may be
        // none.
        if (!fs::exists(missions_dir())) return 0;
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(missions_dir()), {}));
    }
    json list() { return call("list_missions", json::object()).value; }

    // Writes the file directly, past the commands and the scheduler, like a mission left over from
    // an earlier run.
    void store(Mission m) { ASSERT_TRUE(mission_storage::save_mission_file("dev", m)); }
    Mission stored(std::string id, TriggerType type, std::optional<std::uint64_t> secs,
                   std::optional<std::int64_t> next, MissionStatus status = MissionStatus::Active) {
        Mission m;
        m.id = std::move(id);
        // Taken from m.id, because the parameter has just been moved from.
        m.name = m.id;
        m.conversation_id = "conv";
        m.trigger = {type, std::nullopt, secs};
        m.workflow.prompt = "p";
        m.status = status;
        m.created_at = kStart - 1000;
        m.next_execution_time = next;
        return m;
    }

    // Declared first, so it is set up before the other members and destroyed after them.
    test::ScopedXdg xdg;
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(std::chrono::system_clock::time_point(std::chrono::seconds(kStart)));
    // The initializer uses the clock, so it must stay declared above; app below depends on state
    // and events in the same way.
    std::shared_ptr<TimedEvents> events = std::make_shared<TimedEvents>(clock);
    std::shared_ptr<ManagedState> state = std::make_shared<ManagedState>();
    std::shared_ptr<SchedulerState> slot = std::make_shared<SchedulerState>();
    AppHandle app{state, events};
    std::shared_ptr<MissionScheduler> scheduler;
};

TEST_F(MissionSchedulerTest, IntervalFiresTwoIntervalsAfterTheAddThenEveryIntervalUntilDeleted) {
    make_ready();
    EXPECT_EQ(call("init_scheduler", {{"deviceId", "dev"}}).value, nullptr);
    // The cron text doesn't belong to an interval mission and is dropped: the stored trigger has
    // null there.
    json m = create({{"triggerType", "interval"}, {"intervalSecs", 120}, {"cron", "0 * * * * *"}});
    ASSERT_TRUE(m.is_object()) << m;
    EXPECT_EQ(m["trigger"], json({{"trigger_type", "Interval"}, {"cron", nullptr}, {"interval_secs", 120}}));
    // The planned time is one interval after creation, yet the first event comes after two, at
    // +240. The record isn't updated by firings either, as the payload check below shows.
    EXPECT_EQ(m["next_execution_time"], kStart + 120);
    const std::string id = m["id"];
    advance(600s);
    EXPECT_EQ(events->trigger_times(id),
              (std::vector<std::int64_t>{kStart + 240, kStart + 360, kStart + 480, kStart + 600}));
    EXPECT_EQ(events->named("mission-trigger").back().payload, m);  // the stored record, unchanged

    EXPECT_EQ(call("delete_mission", {{"id", id}, {"deviceId", "dev"}}).value, nullptr);
    advance(1000s);
    EXPECT_EQ(events->trigger_times(id).size(), 4u);
    EXPECT_EQ(files(), 0u);
    // The job itself is gone, not merely silenced.
    EXPECT_EQ(scheduler->jobs().job_count(), 0u);
}

TEST_F(MissionSchedulerTest, OnceFiresOnceThenLeavesTheMapAndTheDisk) {
    make_ready();
    call("init_scheduler", {{"deviceId", "dev"}});
    // Leaves only creation and firing to be counted at the end.
    events->clear();
    json m = create({{"triggerType", "once"}, {"intervalSecs", 60}});
    const std::string id = m["id"];
    EXPECT_EQ(files(), 1u);
    // One second short of the delay, which shows that the mission doesn't fire early.
    advance(59s);
    EXPECT_TRUE(events->trigger_times(id).empty());
    advance(1000s);
    EXPECT_EQ(events->trigger_times(id), (std::vector<std::int64_t>{kStart + 60}));
    EXPECT_EQ(list(), json::array());
    EXPECT_EQ(files(), 0u);
    // The job id can still be looked up after the firing, although the mission has left the map
    // and the disk.
    EXPECT_TRUE(scheduler->job_id_of(id));
    // create, then the firing: the notification centre hears of both.
    auto changed = events->named("mission-changed");
    // Has to stop the test if the count is wrong, since changed[1] is read next.
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[1].at, kStart + 60);
    EXPECT_EQ(changed[1].payload, nullptr);
}

TEST_F(MissionSchedulerTest, CronFollowsItsExpressionInLocalTime) {
    make_ready();
    call("init_scheduler", {{"deviceId", "dev"}});
    json m = create({{"triggerType", "cron"}, {"cron", "0 */5 * * * *"}, {"intervalSecs", 300}});
    EXPECT_EQ(m["trigger"], json({{"trigger_type", "Cron"}, {"cron", "0 */5 * * * *"}, {"interval_secs", nullptr}}));
    // Again creation time plus 60, not the first time the expression matches, which is +100.
    EXPECT_EQ(m["next_execution_time"], kStart + 60);
    // Runs from 22:13:20 to 22:28:20, so the mark at 22:30 stays outside.
    advance(15min);
    // 22:15, 22:20 and 22:25 UTC.
    EXPECT_EQ(events->trigger_times(m["id"]), (std::vector<std::int64_t>{kStart + 100, kStart + 400, kStart + 700}));
    EXPECT_EQ(list().size(), 1u);
}

TEST_F(MissionSchedulerTest, CommandTexts) {
    make_ready();
    call("init_scheduler", {{"deviceId", "dev"}});
    events->clear();
    struct Case {
        json args;
        const char* error;
    };
    const std::vector<Case> cases = {
        {{{"triggerType", "Cron"}, {"cron", "0 * * * * *"}}, "无效的触发类型"},
        {{{"triggerType", "daily"}}, "无效的触发类型"},
        {{{"triggerType", "cron"}}, "Cron任务缺少cron表达式"},
        {{{"triggerType", "cron"}, {"cron", "0 */5 * * *"}}, "创建Cron任务失败: ParseSchedule"},
        {{{"triggerType", "cron"}, {"cron", ""}}, "创建Cron任务失败: ParseSchedule"},
        {{{"triggerType", "cron"}, {"cron", "0 0 0 31 2 *"}}, "创建Cron任务失败: NoNextTick"},
        {{{"triggerType", "interval"}, {"intervalSecs", 0}}, "间隔任务缺少interval_secs"},
        {{{"triggerType", "interval"}}, "间隔任务缺少interval_secs"},
        {{{"triggerType", "interval"}, {"intervalSecs", 18446744073709551615ull}}, "创建间隔任务失败: DelayOutOfRange"},
        {{{"triggerType", "once"}, {"intervalSecs", nullptr}}, "一次性任务需要interval_secs"},
        {{{"triggerType", "once"}, {"intervalSecs", 3153600001ull}}, "创建一次性任务失败: DelayOutOfRange"},
        {{{"triggerType", "once"}, {"intervalSecs", 1.5}},
         "invalid args `intervalSecs` for command `create_mission`: invalid type: floating point `1.5`, expected u64"},
        {{{"triggerType", "once"}, {"intervalSecs", -1}},
         "invalid args `intervalSecs` for command `create_mission`: invalid value: integer `-1`, expected u64"},
        {{{"triggerType", "once"}, {"intervalSecs", "60"}},
         "invalid args `intervalSecs` for command `create_mission`: invalid type: string \"60\", expected u64"},
        {{{"triggerType", "once"}, {"intervalSecs", 60}, {"deviceId", "../../x"}}, "无效的设备标识"},
    };
    for (const Case& c : cases) {
        json full = {
            {"deviceId", "dev"}, {"name", "n"}, {"description", "d"}, {"conversationId", "c"}, {"prompt", "p"}};
        full.update(c.args);
        auto answer = call("create_mission", full);
        // On failure the answer's value carries the error text.
        EXPECT_FALSE(answer.ok) << full;
        EXPECT_EQ(answer.value, c.error) << full;
    }
    EXPECT_EQ(files(), 0u);  // no mission without a job is left on disk
    // A failed creation announces nothing.
    EXPECT_TRUE(events->named("mission-changed").empty());
    EXPECT_EQ(list(), json::array());

    // Several keys are missing here, but only one is reported: name.
    auto missing = call("create_mission", {{"deviceId", "dev"}});
    EXPECT_EQ(missing.value,
              "invalid args `name` for command `create_mission`: command create_mission missing required key name");
    EXPECT_EQ(
        call("init_scheduler", json::object()).value,
        "invalid args `deviceId` for command `init_scheduler`: command init_scheduler missing required key deviceId");
    // An unknown id gives null, not an error.
    EXPECT_EQ(call("get_mission", {{"id", "nope"}}).value, nullptr);
    auto deleted = call("delete_mission", {{"id", "nope"}, {"deviceId", "dev"}});
    EXPECT_TRUE(deleted.ok);
    EXPECT_EQ(deleted.value, nullptr);
    // Deleting an unknown mission succeeds and still announces a change. It is the only event
    // since clear(), as all the creations above failed.
    EXPECT_EQ(events->named("mission-changed").size(), 1u);
    EXPECT_EQ(call("delete_mission", {{"id", "x"}, {"deviceId", "a/b"}}).value, "无效的设备标识");

    json made = create({{"triggerType", "interval"}, {"intervalSecs", 30}, {"modelId", "m1"}});
    EXPECT_EQ(call("get_mission", {{"id", made["id"]}}).value, made);
    EXPECT_EQ(made["workflow"], json({{"prompt", "p"}, {"model_id", "m1"}, {"tools", json::array()}}));
    EXPECT_EQ(made["status"], "Active");
    // The reply is read back into a record and written with an indent of two, so the file and the
    // reply must describe the same mission.
    EXPECT_EQ(test::read_file(missions_dir() / (made["id"].get<std::string>() + ".json")),
              to_json(*parse_mission(made.dump())).dump(2));
}

TEST_F(MissionSchedulerTest, BeforeTheSchedulerIsReady) {
    EXPECT_EQ(call("list_missions", json::object()).value, "任务调度器尚未初始化");
    EXPECT_EQ(call("get_mission", {{"id", "x"}}).value, "任务调度器尚未初始化");
    // Creating works without a scheduler: the mission is saved and announced, but gets no job
    // until its file is loaded.
    json m = create({{"triggerType", "interval"}, {"intervalSecs", 120}});
    ASSERT_TRUE(m.is_object()) << m;
    EXPECT_EQ(files(), 1u);
    EXPECT_EQ(events->named("mission-changed").size(), 1u);

    // init_scheduler waits for the start-up task instead of leaving the device's missions in their files.
    auto reply = std::make_shared<test::WaitReply>();
    // Dispatched by hand, because call() would block on an answer that can't come before
    // make_ready().
    dispatch_command(Invocation{"init_scheduler", {{"deviceId", "dev"}}, reply, app});
    // Real time, not simulated: it gives a handler that fails to wait the chance to answer too
    // early.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(reply->count(), 0);
    make_ready();
    auto answer = reply->wait();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->value, nullptr);
    EXPECT_EQ(list().size(), 1u);
    // The simulated clock hasn't moved since the creation, and the job starts at loading, so two
    // intervals of 120 bring exactly one firing.
    advance(240s);
    EXPECT_EQ(events->trigger_times(m["id"]).size(), 1u);
}

// Each stored mission stands for one situation: a planned time ahead, none at all, one already
// past, a finished status, or a trigger that can't be scheduled.
TEST_F(MissionSchedulerTest, LoadingTakesUpStoredMissions) {
    store(stored("future", TriggerType::Interval, 100, kStart + 50));
    store(stored("no-time", TriggerType::Interval, 100, std::nullopt));
    store(stored("overdue", TriggerType::Interval, 100, kStart - 120));
    store(stored("overdue-once", TriggerType::Once, 100, kStart - 5));
    store(stored("done", TriggerType::Interval, 10, kStart - 5, MissionStatus::Completed));
    store(stored("failed", TriggerType::Once, 10, kStart - 5, MissionStatus::Failed));
    Mission bad_cron = stored("bad-cron", TriggerType::Cron, std::nullopt, std::nullopt);
    // Five fields where six are needed, so no job can be made from it.
    bad_cron.trigger.cron = "0 * * * *";
    store(bad_cron);
    test::write_file(missions_dir() / "broken.json", "{");
    make_ready();
    EXPECT_EQ(call("init_scheduler", {{"deviceId", "dev"}}).value, nullptr);

    // An overdue mission fires once during loading, however late it is: 120 seconds here, more
    // than a whole interval.
    EXPECT_EQ(events->trigger_times("overdue"), (std::vector<std::int64_t>{kStart}));
    EXPECT_EQ(events->trigger_times("overdue-once"), (std::vector<std::int64_t>{kStart}));
    EXPECT_FALSE(fs::exists(missions_dir() / "overdue-once.json"));
    EXPECT_TRUE(fs::exists(missions_dir() / "bad-cron.json"));  // a stored file is never removed for it
    std::set<std::string> listed;
    for (const auto& m : list()) listed.insert(m["id"]);
    // Finished missions are listed without a job. The one with the bad expression isn't listed,
    // although its file stays.
    EXPECT_EQ(listed, (std::set<std::string>{"future", "no-time", "overdue", "done", "failed"}));
    // The jobs belong to future, no-time and overdue; overdue-once has already fired and gone.
    EXPECT_EQ(scheduler->jobs().job_count(), 3u);
    ASSERT_FALSE(events->named("mission-changed").empty());  // the notification centre lists what was loaded

    // A second load (the page was loaded again) gives no mission a second job.
    EXPECT_EQ(call("init_scheduler", {{"deviceId", "dev"}}).value, nullptr);
    EXPECT_EQ(scheduler->jobs().job_count(), 3u);
    // Removes the firings made while loading, so only those of the new jobs remain.
    events->clear();
    // All three fire two intervals of 100 after loading. The stored time of "future", +50, has no
    // effect on that.
    advance(200s);
    for (const char* id : {"future", "no-time", "overdue"})
        EXPECT_EQ(events->trigger_times(id), (std::vector<std::int64_t>{kStart + 200})) << id;
    EXPECT_TRUE(events->trigger_times("done").empty());
}

TEST_F(MissionSchedulerTest, OverlappingLoadsMakeOneJobPerMission) {
    for (int i = 0; i < 50; ++i) store(stored("m" + std::to_string(i), TriggerType::Interval, 60, std::nullopt));
    make_ready();
    // Set directly because this test skips init_scheduler, and loading needs to know whose folder
    // to read.
    scheduler->set_device_id("dev");
    std::vector<std::thread> loads;
    // Four loads race over the same files, so checking for a job and adding one must act as a
    // single step for each mission.
    for (int i = 0; i < 4; ++i) loads.emplace_back([this] { (void)scheduler->load_missions(); });
    for (auto& t : loads) t.join();
    EXPECT_EQ(scheduler->jobs().job_count(), 50u);
    // Two intervals, so each job fires exactly once; a doubled job would push the count above 50.
    advance(120s);
    EXPECT_EQ(events->named("mission-trigger").size(), 50u);
}

TEST_F(MissionSchedulerTest, AddMissionRules) {
    make_ready();
    Mission done = stored("done", TriggerType::Cron, std::nullopt, std::nullopt, MissionStatus::Completed);
    // The missing device is reported first, and the mission is not kept in the map.
    EXPECT_EQ(scheduler->add_mission(done).error(), "device_id 未设置，请先调用 init_scheduler");
    EXPECT_TRUE(scheduler->all_missions().empty());
    scheduler->set_device_id("first");
    // Setting the id again replaces the earlier one.
    scheduler->set_device_id("dev");
    EXPECT_EQ(scheduler->get_device_id(), "dev");
    // A Completed mission gets no job, so its missing cron expression goes unnoticed. The Active
    // one below is refused for the same gap, and its interval of 5 doesn't help.
    EXPECT_TRUE(scheduler->add_mission(done));
    EXPECT_FALSE(scheduler->job_id_of("done"));
    EXPECT_EQ(scheduler->add_mission(stored("c", TriggerType::Cron, 5, std::nullopt)).error(),
              "Cron任务缺少cron表达式");
    // Only "done" is there: the refused mission left no entry.
    EXPECT_EQ(scheduler->all_missions().size(), 1u);
    // The value is shown in the largest unit that gives at least 1, without trailing zeros: 1500
    // ms becomes 1.5s, but 250 ms stays in milliseconds.
    EXPECT_EQ(format_delay(120s), "120s");
    EXPECT_EQ(format_delay(1500ms), "1.5s");
    EXPECT_EQ(format_delay(120'000'153'000ns), "120.000153s");
    EXPECT_EQ(format_delay(250ms), "250ms");
    EXPECT_EQ(format_delay(3200ns), "3.2µs");
    EXPECT_EQ(format_delay(17ns), "17ns");
}

TEST(SchedulerStartUp, SetupStoresAStartedScheduler) {
    test::ScopedXdg xdg;
    auto state = std::make_shared<ManagedState>();
    register_managed_state(*state);
    auto slot = state->get<SchedulerState>();
    setup_scheduler(AppHandle(state, nullptr));
    // The slot's mutex guards the settled flag and the scheduler pointer, so both are read under
    // one lock.
    std::lock_guard lock(slot->mutex);
    // Already settled when setup_scheduler() returns; the test doesn't have to wait.
    EXPECT_TRUE(slot->settled);
    ASSERT_TRUE(slot->scheduler);
    // Start-up chooses no device and loads nothing; both are left to init_scheduler.
    EXPECT_EQ(slot->scheduler->get_device_id(), std::nullopt);
    EXPECT_TRUE(slot->scheduler->all_missions().empty());
}

}  // namespace
}  // namespace corvane

// Mission scheduler benchmark: 10,000 interval and cron missions loaded at start (load time, against
// plainly reading and parsing the same files), and the firing error with 1,000 missions due in one second.
//   build/corvane_mission_bench 2>/dev/null      (the scheduler's log lines go to standard error)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/read_file.hpp"
#include "core/runtime.hpp"
#include "mission_storage/mission_files.hpp"
#include "scheduler/mission_scheduler.hpp"

using namespace corvane;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

// The four counts add up to 10,000, the number written out in the job count check in main; change
// them together.
constexpr int kHotCron = 1000;       // all due at every fifth second
constexpr int kColdCron = 4000;      // once a year
constexpr int kHotInterval = 1000;   // every second
constexpr int kColdInterval = 4000;  // every hour

class Stamps final : public EventSink {
public:
    void emit(const std::string& event, const json& payload) override {
        if (event != "mission-trigger") return;
        // The time is taken before the lock, so waiting behind other firings does not add to the
        // measured error.
        const auto now = system_clock::now();
        std::lock_guard lock(mutex);
        fired[payload["id"].get<std::string>()].push_back(now);
    }
    std::mutex mutex;
    std::map<std::string, std::vector<system_clock::time_point>> fired;
};

struct Figures {
    double min, median, max, p99;
};
// Sorts its own copy; no samples give all zeros. For 1000 values the median is element 500 and p99
// element 990. For the five load rounds 5 * 99 / 100 is 4, so p99 is the same as the maximum.
Figures figures(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {0, 0, 0, 0};
    return {v.front(), v[v.size() / 2], v.back(), v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

// Cron missions pass an expression and no seconds, interval missions the reverse; the id doubles
// as the name, and its prefix is what main later uses to sort firings into hot cron and hot
// interval.
Mission make(const std::string& id, TriggerType type, std::optional<std::string> cron,
             std::optional<std::uint64_t> secs) {
    Mission m;
    m.id = id;
    m.name = id;
    m.description = "bench";
    m.conversation_id = "conv";
    m.trigger = {type, std::move(cron), secs};
    m.workflow.prompt = "run the benchmark prompt";
    m.created_at = 1'700'000'000;
    m.next_execution_time = std::nullopt;  // none overdue: every mission gets its job
    return m;
}

double seconds_since(steady_clock::time_point t) { return duration<double>(steady_clock::now() - t).count(); }

}  // namespace

int main() {
    // The process id keeps runs at the same time apart. The variable is set before the first
    // storage call, so that the missions land under this directory, which is deleted at the end.
    const fs::path home = fs::temp_directory_path() / ("corvane-mission-bench-" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    for (int i = 0; i < kHotCron; ++i)
        (void)mission_storage::save_mission_file(
            "bench", make("hot-cron-" + std::to_string(i), TriggerType::Cron, "*/5 * * * * *", {}));
    for (int i = 0; i < kColdCron; ++i)
        (void)mission_storage::save_mission_file(
            "bench", make("cold-cron-" + std::to_string(i), TriggerType::Cron, "0 0 3 1 1 *", {}));
    for (int i = 0; i < kHotInterval; ++i)
        (void)mission_storage::save_mission_file(
            "bench", make("hot-interval-" + std::to_string(i), TriggerType::Interval, {}, 1));
    for (int i = 0; i < kColdInterval; ++i)
        (void)mission_storage::save_mission_file(
            "bench", make("cold-interval-" + std::to_string(i), TriggerType::Interval, {}, 3600));
    const fs::path dir = *mission_storage::get_missions_dir("bench");

    auto state = std::make_shared<ManagedState>();
    auto executor = [](scheduler::Task task) { runtime::spawn(std::move(task)); };

    // Load time, five rounds, each against reading and parsing the same files without any rules.
    std::vector<double> loads, references, ratios;
    for (int round = 0; round < 5; ++round) {
        auto t0 = steady_clock::now();
        // The member counts are summed and tested below, so the parsing has a result that is used.
        std::size_t parsed = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::string text;
            int err = 0;
            if (read_whole_file(entry.path(), text, err)) parsed += json::parse(text).size();
        }
        references.push_back(seconds_since(t0));
        // Each round loads into a new scheduler that is not started and has no event sink, so only
        // loading is timed.
        auto scheduler = *MissionScheduler::create(AppHandle(state, nullptr), scheduler::system_clock(), executor);
        scheduler->set_device_id("bench");
        t0 = steady_clock::now();
        (void)scheduler->load_missions();
        loads.push_back(seconds_since(t0));
        // The ratio pairs the two times of one round, so the printed median ratio need not equal
        // the ratio of the two medians.
        ratios.push_back(loads.back() / references.back());
        if (scheduler->jobs().job_count() != 10000 || parsed == 0) std::fprintf(stdout, "unexpected job count\n");
    }

    // Firing: one started scheduler, watched for twelve seconds.
    auto stamps = std::make_shared<Stamps>();
    // This scheduler reports to stamps and is started before loading, so its load time, printed
    // separately, is taken while it is running.
    auto scheduler = *MissionScheduler::create(AppHandle(state, stamps), scheduler::system_clock(), executor);
    (void)scheduler->start_scheduler();
    scheduler->set_device_id("bench");
    auto t0 = steady_clock::now();
    (void)scheduler->load_missions();
    const double started_load = seconds_since(t0);
    // Any twelve-second window holds two or three multiples of five seconds, so each hot cron
    // mission comes due two or three times.
    std::this_thread::sleep_for(seconds(12));

    std::vector<double> cron_errors, interval_errors;
    std::size_t cron_firings = 0;
    std::map<std::int64_t, int> per_second;
    {
        // The scheduler is still running and may emit during this loop, so the map is read under
        // the same lock that emit takes.
        std::lock_guard lock(stamps->mutex);
        for (const auto& [id, times] : stamps->fired) {
            if (id.starts_with("hot-cron-")) {
                for (auto t : times) {
                    const auto since = duration_cast<nanoseconds>(t.time_since_epoch()).count();
                    // Integer division rounds down to a multiple of five seconds: a firing at
                    // 12.004 s past such a multiple belongs to the one at 10 s and counts as 2004
                    // ms late. A firing just before its due second would be counted against the
                    // previous one, as almost 5000 ms late.
                    const auto due = since / 5'000'000'000 * 5'000'000'000;  // the fifth second it belongs to
                    cron_errors.push_back((since - due) / 1e6);
                    ++per_second[due / 1'000'000'000];
                    ++cron_firings;
                }
            } else if (id.starts_with("hot-interval-")) {
                // An interval mission has no fixed due second, so its error is the gap between two
                // firings less one second: 1.002 s gives 2 ms, and a short gap gives a negative
                // figure. A mission with n firings yields n - 1 gaps, and one with a single firing
                // yields none.
                for (std::size_t k = 1; k < times.size(); ++k)
                    interval_errors.push_back(duration<double, std::milli>(times[k] - times[k - 1]).count() - 1000.0);
            }
        }
    }
    auto l = figures(loads), r = figures(references), q = figures(ratios);
    auto c = figures(cron_errors), iv = figures(interval_errors);
    std::printf("load of 10,000 missions (s): min %.3f  median %.3f  max %.3f   (started scheduler: %.3f)\n", l.min,
                l.median, l.max, started_load);
    std::printf("reference, read + parse only (s): min %.3f  median %.3f  max %.3f\n", r.min, r.median, r.max);
    std::printf("load / reference: min %.2f  median %.2f  max %.2f\n", q.min, q.median, q.max);
    int largest = 0;
    for (auto& [second, n] : per_second) largest = std::max(largest, n);
    std::printf(
        "cron firings: %zu (largest group in one second: %d); error after the due second (ms): min %.2f  median %.2f  "
        "p99 %.2f  max %.2f\n",
        cron_firings, largest, c.min, c.median, c.p99, c.max);
    std::printf("interval cycles: %zu; period beyond 1 s (ms): min %.2f  median %.2f  p99 %.2f  max %.2f\n",
                interval_errors.size(), iv.min, iv.median, iv.p99, iv.max);
    std::error_code ec;
    // The error_code form does not throw, so a failed removal cannot stop the program from ending
    // normally.
    fs::remove_all(home, ec);
    // _Exit runs no destructors and need not flush stdio, so without this the figures could be
    // lost when output goes to a pipe or file.
    std::fflush(stdout);
    std::_Exit(0);  // the scheduler's threads run for the life of the process
}

// The job scheduler: cron jobs in local time, one-shot jobs after whole seconds, and plain timers, fired
// from one tick thread on Asio; each firing's task is handed to an executor and never waited for.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "core/result.hpp"
#include "core/uuid.hpp"
#include "platform/time_zone.hpp"
#include "scheduler/clock.hpp"
#include "scheduler/cron.hpp"

namespace corvane::scheduler {

using Task = std::function<void()>;
using Executor = std::function<void(Task)>;

// The longest delay a one-shot job or a timer holds (100 years); longer ones are refused.
inline constexpr std::uint64_t kMaxDelaySecs = 100ull * 365 * 24 * 3600;

// Error kinds, written into messages by name.
inline constexpr const char* kParseSchedule = "ParseSchedule";
inline constexpr const char* kNoNextTick = "NoNextTick";
inline constexpr const char* kDelayOutOfRange = "DelayOutOfRange";
inline constexpr const char* kCantInit = "CantInit";

// A job that has been made but not added. Its id is known from the start.
class Job {
public:
    const Uuid& id() const { return id_; }

private:
    friend class JobScheduler;
    Uuid id_;
    std::optional<CronSchedule> cron_;
    std::chrono::steady_clock::time_point due_{};  // one-shot jobs
    Task body_;
};

class JobScheduler {
public:
    // The scheduler does not run until start(); tests drive it with run_due() instead.
    static Result<std::shared_ptr<JobScheduler>> create(std::shared_ptr<Clock> clock, Executor executor,
                                                        const platform::TimeZone& zone);
    JobScheduler(std::shared_ptr<Clock> clock, Executor executor, const platform::TimeZone& zone);
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // Starts the tick thread. Error: kCantInit.
    Result<void> start();

    // Errors: kParseSchedule, kNoNextTick (an expression that never occurs).
    Result<Job> cron_job(std::string_view expression, Task body) const;
    // Fires once, `delay_secs` after it is made. Error: kDelayOutOfRange.
    Result<Job> one_shot(std::uint64_t delay_secs, Task body) const;
    // The checks the two makers apply, for a caller that has no scheduler at hand.
    static Result<CronSchedule> check_cron(std::string_view expression, std::int64_t now,
                                           const platform::TimeZone& zone);
    static Result<void> check_delay(std::uint64_t delay_secs);
    Result<Uuid> add(Job job);
    // Removing a job the scheduler no longer holds (a fired one-shot) is no error.
    void remove(const Uuid& id);
    // Runs `task` once after `delay`; not a job, so it cannot be removed.
    void after(std::chrono::nanoseconds delay, Task task);

    const Clock& clock() const { return *clock_; }
    std::size_t job_count() const;

    // Time until the earliest entry is due (zero or less when one is due now), or none.
    std::optional<std::chrono::nanoseconds> until_next_due() const;
    // Hands every due firing to the executor.
    void run_due();

private:
    struct Entry {
        std::int64_t due;  // nanoseconds on the heap's own clock
        std::uint64_t seq;
        Uuid job;
        Task task;  // timers only
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }
    };
    struct Held {
        std::optional<CronSchedule> cron;
        Task body;
    };
    struct Ticker;

    void push(std::vector<Entry>& heap, Entry entry);
    Entry pop(std::vector<Entry>& heap);
    void wake_if_earlier(std::int64_t steady_due);  // with mutex_ held

    std::shared_ptr<Clock> clock_;
    Executor executor_;
    const platform::TimeZone& zone_;

    mutable std::mutex mutex_;
    std::map<Uuid, Held> jobs_;
    std::vector<Entry> steady_heap_;  // one-shot jobs and timers
    std::vector<Entry> wall_heap_;    // cron occurrences
    std::uint64_t seq_ = 0;
    std::unique_ptr<Ticker> ticker_;
};

}  // namespace corvane::scheduler

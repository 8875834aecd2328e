/*
 * Keeps due times in two heaps, one on the steady clock for one-shot jobs and timers and one on
 * the wall clock for cron occurrences, and hands out what is due. start() launches a thread that
 * sleeps until the earliest entry, but a second at most, calls run_due and arms itself again.
 * run_due collects tasks under the mutex and passes them to the executor after releasing it. A
 * job's heap entry carries just its id, and the jobs map decides whether that job still exists.
 */
#include "scheduler/job_scheduler.hpp"

#include <algorithm>
#include <exception>

#include <pthread.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

namespace corvane::scheduler {

namespace {
using std::chrono::nanoseconds;

std::int64_t ns(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<nanoseconds>(t.time_since_epoch()).count();
}
std::int64_t ns(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<nanoseconds>(t.time_since_epoch()).count();
}
constexpr std::int64_t kSecond = 1'000'000'000;
// The wall clock can be set while we sleep; looking again each second keeps cron jobs on it.
constexpr std::int64_t kLongestSleep = kSecond;
}  // namespace

// The tick thread: one Asio timer armed for the earliest entry.
struct JobScheduler::Ticker {
    asio::io_context io;
    // Keeps io.run() from returning while nothing is pending.
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    asio::steady_timer timer{io};
    std::int64_t armed_for = 0;  // steady nanoseconds of the armed wake-up; guarded by the owner's mutex
    std::function<void()> arm;
    std::thread thread;
};

Result<std::shared_ptr<JobScheduler>> JobScheduler::create(std::shared_ptr<Clock> clock, Executor executor,
                                                           const platform::TimeZone& zone) {
    try {
        return std::make_shared<JobScheduler>(std::move(clock), std::move(executor), zone);
    } catch (const std::exception&) {
        return fail(kCantInit);
    }
}

JobScheduler::JobScheduler(std::shared_ptr<Clock> clock, Executor executor, const platform::TimeZone& zone)
    : clock_(std::move(clock)), executor_(std::move(executor)), zone_(zone) {}

JobScheduler::~JobScheduler() {
    if (ticker_ && ticker_->thread.joinable()) {
        // Handlers on the tick thread use this object, so the thread must end before the members
        // go. Destruction must not happen on that thread, as it cannot join itself.
        ticker_->io.stop();
        ticker_->thread.join();
    }
}

Result<void> JobScheduler::start() {
    std::lock_guard lock(mutex_);
    // Starting twice is no error and makes no second thread.
    if (ticker_) return {};
    try {
        auto ticker = std::make_unique<Ticker>();
        Ticker* t = ticker.get();
        // Re-arming always happens on the tick thread, so the timer is never touched from two threads.
        t->arm = [this, t] {
            auto until = until_next_due();
            // An overdue entry gives a negative time and becomes 0; one due in 5 s sleeps 1 s and
            // looks again.
            std::int64_t wait = until ? std::clamp<std::int64_t>(until->count(), 0, kLongestSleep) : kLongestSleep;
            {
                std::lock_guard lock(mutex_);
                t->armed_for = ns(clock_->steady()) + wait;
            }
            // A new expiry cancels the wait before it, whose handler then gets an error and
            // returns. This keeps a single chain of wake-ups.
            t->timer.expires_after(nanoseconds(wait));
            t->timer.async_wait([this, t](const std::error_code& ec) {
                if (ec) return;
                run_due();
                t->arm();
            });
        };
        // Posted, not called, because arm takes mutex_, which is held here. For the same reason
        // arm cannot get going before ticker_ is set.
        asio::post(t->io, [t] { t->arm(); });
        t->thread = std::thread([t] {
            pthread_setname_np(pthread_self(), "job-scheduler");
            t->io.run();
        });
        ticker_ = std::move(ticker);
    } catch (const std::exception&) {
        return fail(kCantInit);
    }
    return {};
}

Result<CronSchedule> JobScheduler::check_cron(std::string_view expression, std::int64_t now,
                                              const platform::TimeZone& zone) {
    auto schedule = CronSchedule::parse(expression);
    if (!schedule) return fail(kParseSchedule);
    if (!schedule->next_after(now, zone)) return fail(kNoNextTick);
    return schedule;
}

Result<void> JobScheduler::check_delay(std::uint64_t delay_secs) {
    // The limit of 3,153,600,000 s is about 3.15e18 ns, which fits the signed 64-bit due times (up
    // to about 9.22e18).
    if (delay_secs > kMaxDelaySecs) return fail(kDelayOutOfRange);
    return {};
}

Result<Job> JobScheduler::cron_job(std::string_view expression, Task body) const {
    CORVANE_TAKE(schedule, check_cron(expression, unix_seconds(*clock_), zone_));
    Job job;
    job.id_ = Uuid::random_v4();
    job.cron_ = std::move(schedule);
    job.body_ = std::move(body);
    return job;
}

Result<Job> JobScheduler::one_shot(std::uint64_t delay_secs, Task body) const {
    if (auto checked = check_delay(delay_secs); !checked) return checked.take_error();
    Job job;
    job.id_ = Uuid::random_v4();
    // Counted from now, not from add(), so a job added late may already be due.
    job.due_ = clock_->steady() + std::chrono::seconds(static_cast<std::int64_t>(delay_secs));
    job.body_ = std::move(body);
    return job;
}

Result<Uuid> JobScheduler::add(Job job) {
    const Uuid id = job.id_;
    std::lock_guard lock(mutex_);
    if (job.cron_) {
        // Worked out afresh, as time may have passed since cron_job checked the schedule.
        auto next = job.cron_->next_after(unix_seconds(*clock_), zone_);
        if (!next) return fail(kNoNextTick);
        const std::int64_t due = *next * kSecond;
        push(wall_heap_, Entry{due, seq_++, id, {}});
        // armed_for is steady time, so the time left on the wall clock is added to the steady
        // reading: steady 50 s, wall 100 s and due 103 s give 53 s.
        wake_if_earlier(ns(clock_->steady()) + (due - ns(clock_->wall())));
    } else {
        push(steady_heap_, Entry{ns(job.due_), seq_++, id, {}});
        wake_if_earlier(ns(job.due_));
    }
    // Still under the lock that covered the push, so run_due cannot meet the entry before its job.
    jobs_.emplace(id, Held{std::move(job.cron_), std::move(job.body_)});
    return id;
}

void JobScheduler::remove(const Uuid& id) {
    // A firing that run_due has already collected still goes to the executor.
    std::lock_guard lock(mutex_);
    jobs_.erase(id);  // its heap entries are dropped when they come due
}

void JobScheduler::after(nanoseconds delay, Task task) {
    std::lock_guard lock(mutex_);
    const std::int64_t due = ns(clock_->steady()) + delay.count();
    // run_due tells timers from jobs by the task, so it must not be empty.
    push(steady_heap_, Entry{due, seq_++, Uuid{}, std::move(task)});
    wake_if_earlier(due);
}

std::size_t JobScheduler::job_count() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

std::optional<nanoseconds> JobScheduler::until_next_due() const {
    std::lock_guard lock(mutex_);
    std::optional<std::int64_t> best;
    // The clocks have different origins, so the times left are compared, not the due times.
    // Entries of removed jobs still count and can cause a wake-up with nothing to run.
    if (!steady_heap_.empty()) best = steady_heap_.front().due - ns(clock_->steady());
    if (!wall_heap_.empty()) {
        const std::int64_t w = wall_heap_.front().due - ns(clock_->wall());
        best = best ? std::min(*best, w) : w;
    }
    if (!best) return std::nullopt;
    return nanoseconds(*best);
}

void JobScheduler::run_due() {
    std::vector<Task> ready;
    {
        std::lock_guard lock(mutex_);
        const std::int64_t steady_now = ns(clock_->steady());
        while (!steady_heap_.empty() && steady_heap_.front().due <= steady_now) {
            Entry e = pop(steady_heap_);
            if (e.task) {
                ready.push_back(std::move(e.task));
                continue;
            }
            auto it = jobs_.find(e.job);
            if (it == jobs_.end()) continue;
            // Moved out because it runs once; a cron body is copied below, as later occurrences
            // need it.
            ready.push_back(std::move(it->second.body));
            jobs_.erase(it);  // a one-shot job is gone once it has fired
        }
        const std::int64_t wall_now = ns(clock_->wall());
        while (!wall_heap_.empty() && wall_heap_.front().due <= wall_now) {
            Entry e = pop(wall_heap_);
            auto it = jobs_.find(e.job);
            if (it == jobs_.end()) continue;
            ready.push_back(it->second.body);
            // After a stall, occurrences that were missed are not made up.
            const std::int64_t from = std::max(e.due / kSecond, wall_now / kSecond);
            if (auto next = it->second.cron->next_after(from, zone_))
                push(wall_heap_, Entry{*next * kSecond, seq_++, e.job, {}});
            else jobs_.erase(it);
        }
    }
    // Done without the lock, because an executor may run the task right here and the task may call
    // add() or after(), which take mutex_.
    for (Task& task : ready) executor_(std::move(task));
}

void JobScheduler::push(std::vector<Entry>& heap, Entry entry) {
    heap.push_back(std::move(entry));
    // Later puts the earliest due time in front and, for equal times, the lower seq, so ties leave
    // a heap in the order they were pushed.
    std::push_heap(heap.begin(), heap.end(), Later{});
}

JobScheduler::Entry JobScheduler::pop(std::vector<Entry>& heap) {
    std::pop_heap(heap.begin(), heap.end(), Later{});
    Entry e = std::move(heap.back());
    heap.pop_back();
    return e;
}

void JobScheduler::wake_if_earlier(std::int64_t steady_due) {
    // Before start() there is no thread to wake, and the first arm will find the entry. When armed
    // for 10 s, an entry at 4 s posts a wake-up and a following one at 6 s does not.
    if (!ticker_ || steady_due >= ticker_->armed_for) return;
    ticker_->armed_for = steady_due;  // one wake-up is enough for a burst of earlier entries
    Ticker* t = ticker_.get();
    asio::post(t->io, [t] { t->arm(); });
}

}  // namespace corvane::scheduler

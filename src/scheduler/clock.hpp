// The scheduler's time source: the system's clocks, or a manual one that tests move by hand.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace corvane::scheduler {

class Clock {
public:
    virtual ~Clock() = default;
    // Calendar time, for cron occurrences and record times.
    virtual std::chrono::system_clock::time_point wall() const = 0;
    // Monotonic time, for delays and sleeps.
    virtual std::chrono::steady_clock::time_point steady() const = 0;
};

std::shared_ptr<Clock> system_clock();

// Whole Unix seconds of the clock's calendar time, rounded down.
std::int64_t unix_seconds(const Clock& clock);

// Simulated time: both readings move together, only when advance() is called.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::chrono::system_clock::time_point start) : wall_(start) {}
    std::chrono::system_clock::time_point wall() const override;
    std::chrono::steady_clock::time_point steady() const override;
    void advance(std::chrono::nanoseconds by);

private:
    mutable std::mutex mutex_;
    std::chrono::system_clock::time_point wall_;
    std::chrono::steady_clock::time_point steady_{std::chrono::hours(1)};
};

}  // namespace corvane::scheduler

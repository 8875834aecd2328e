/*
 * Reads time through one interface with two sources: the system's own clocks, shared as a single
 * object, and a manual clock whose two readings sit behind one mutex.
 */
#include "scheduler/clock.hpp"

namespace corvane::scheduler {
namespace {
class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point wall() const override { return std::chrono::system_clock::now(); }
    std::chrono::steady_clock::time_point steady() const override { return std::chrono::steady_clock::now(); }
};
}  // namespace

std::shared_ptr<Clock> system_clock() {
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

std::int64_t unix_seconds(const Clock& clock) {
    // Flooring matters before 1970: -0.5 s gives -1, where a plain cast would give 0.
    return std::chrono::floor<std::chrono::seconds>(clock.wall().time_since_epoch()).count();
}

std::chrono::system_clock::time_point ManualClock::wall() const {
    std::lock_guard lock(mutex_);
    return wall_;
}

std::chrono::steady_clock::time_point ManualClock::steady() const {
    std::lock_guard lock(mutex_);
    return steady_;
}

void ManualClock::advance(std::chrono::nanoseconds by) {
    std::lock_guard lock(mutex_);
    // The system clock's tick may be coarser than a nanosecond, so the cast can drop a remainder.
    wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
    steady_ += by;
}

}  // namespace corvane::scheduler

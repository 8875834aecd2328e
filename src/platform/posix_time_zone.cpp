/*
 * Answers the UTC offset from localtime_r, whose tm_gmtoff includes daylight saving at that
 * instant, through one shared stateless object; an instant it cannot convert yields 0.
 */
#include <ctime>

#include "platform/time_zone.hpp"

namespace corvane::platform {
namespace {

class PosixLocalZone final : public TimeZone {
public:
    std::int64_t offset_at(std::int64_t unix_secs) const override {
        const std::time_t t = static_cast<std::time_t>(unix_secs);
        std::tm parts{};
        if (!::localtime_r(&t, &parts)) return 0;
        return parts.tm_gmtoff;
    }
};

}  // namespace

const TimeZone& local_time_zone() {
    static const PosixLocalZone zone;
    return zone;
}

}  // namespace corvane::platform

// The local time zone as the one question cron evaluation asks of it: the UTC offset at an instant.
#pragma once

#include <cstdint>

namespace corvane::platform {

class TimeZone {
public:
    virtual ~TimeZone() = default;
    // Seconds east of UTC in force at `unix_secs`.
    virtual std::int64_t offset_at(std::int64_t unix_secs) const = 0;
};

// The process's local zone (TZ, else /etc/localtime), as the C library sees it.
const TimeZone& local_time_zone();

}  // namespace corvane::platform

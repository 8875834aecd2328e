// Cron expressions of six fields (second minute hour day-of-month month day-of-week), in local time.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "platform/time_zone.hpp"

namespace corvane::scheduler {

// Fields take *, numbers, a-b ranges, /steps and comma lists; months JAN-DEC and days SUN-SAT by name
// (any case); day of week 0-7 with 0 and 7 both Sunday; ? stands for * in the two day fields. When both
// day fields are restricted a day matches either, otherwise both (as classic cron does).
// Across a daylight-saving change a wall time that does not exist that day is skipped, and a wall time
// that occurs twice fires in its first pass only, unless the hour field names every hour.
class CronSchedule {
public:
    static Result<CronSchedule> parse(std::string_view expression);

    // The first occurrence strictly after `after` (Unix seconds), or none within about ten years.
    std::optional<std::int64_t> next_after(std::int64_t after, const platform::TimeZone& zone) const;

private:
    // First matching wall time at or after `local` (seconds of the local calendar counted like Unix time).
    std::optional<std::int64_t> next_local_match(std::int64_t local) const;
    bool day_matches(std::int64_t y, unsigned m, unsigned d) const;

    std::bitset<60> seconds_, minutes_;
    std::bitset<24> hours_;
    std::bitset<32> days_;
    std::bitset<13> months_;
    std::bitset<7> weekdays_;
    bool any_day_ = false, any_weekday_ = false;
};

}  // namespace corvane::scheduler

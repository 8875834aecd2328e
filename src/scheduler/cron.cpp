/*
 * Parses six-field cron expressions into bit sets and finds the next matching instant in a time
 * zone. Parsing turns each field into a 64-bit set, then trims it to the width the schedule keeps.
 * The search has two layers: next_local_match walks a plain local calendar that knows no offsets,
 * and next_after converts its answer to Unix seconds under one UTC offset, trying again when an
 * offset change lies in between. Searching does not alter the schedule, and it gives up after a
 * bounded number of years and rounds.
 */
#include "scheduler/cron.hpp"

#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace corvane::scheduler {
namespace {

constexpr std::int64_t kDay = 86400;
// Ends the search for dates that never come, such as 30 February, yet reaches the next 29 February
// across a skipped leap year: 2096 to 2104 is eight years.
constexpr int kHorizonYears = 10;

// Rounds toward minus infinity, so that seconds before 1970 land in the right day: -1 over 86400
// gives -1, where plain division gives 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March here, which puts the leap day last. 1970-01-01 becomes day 306
    // of year 1969 and comes out as day 0.
    y -= m <= 2;
    const std::int64_t era = floor_div(y, 400);
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = floor_div(z, 146097);
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days so far, so that dividing by 365 gives the year within the 400-year
    // era. Day 0 gives doe 135080, yoe 369 and doy 306, hence 1 January 1970.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// The month indexes the table, so it must be 1 to 12; next_local_match wraps it before coming here
// again.
unsigned days_in_month(std::int64_t y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// How one field is read: inclusive bounds, the names it accepts (null for numbers only), and
// whether ? may stand for *.
struct FieldSpec {
    const char* what;
    unsigned low, high;
    const std::array<const char*, 12>* names;  // names for low, low + 1, ...
    bool question_mark;
};

constexpr std::array<const char*, 12> kMonthNames{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// Seven of the twelve slots are filled; the null pointers left over end the name search in
// parse_value.
constexpr std::array<const char*, 12> kDayNames{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// A leading letter selects the name table, where the position found is added to low: MON gives 0 +
// 1, FEB gives 1 + 1.
Result<unsigned> parse_value(std::string_view text, const FieldSpec& spec) {
    if (text.empty()) return fail(std::string("empty value in ") + spec.what);
    if (spec.names && std::isalpha(static_cast<unsigned char>(text[0]))) {
        std::string upper;
        for (char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (unsigned i = 0; i < spec.names->size() && (*spec.names)[i]; ++i)
            if (upper == (*spec.names)[i]) return spec.low + i;
        return fail("unknown name " + std::string(text) + " in " + spec.what);
    }
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return fail("invalid value " + std::string(text) + " in " + spec.what);
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked inside the loop, so a long run of digits is refused before it can overflow.
        if (value > 1000) return fail("value out of range in " + std::string(spec.what));
    }
    if (value < spec.low || value > spec.high)
        return fail("value " + std::to_string(value) + " out of range in " + spec.what);
    return value;
}

// The set of values a field names; bit i stands for value i.
Result<std::bitset<64>> parse_field(std::string_view field, const FieldSpec& spec) {
    std::bitset<64> bits;
    std::size_t start = 0;
    // Every part adds to the same set, so overlaps and duplicates change nothing. A trailing comma
    // leaves an empty last part, which parse_value refuses.
    while (true) {
        std::size_t comma = field.find(',', start);
        std::string_view part = field.substr(start, comma == field.npos ? field.npos : comma - start);
        unsigned step = 1;
        if (auto slash = part.find('/'); slash != part.npos) {
            std::string_view step_text = part.substr(slash + 1);
            part = part.substr(0, slash);
            if (step_text.empty()) return fail(std::string("empty step in ") + spec.what);
            step = 0;
            for (char c : step_text) {
                if (c < '0' || c > '9') return fail(std::string("invalid step in ") + spec.what);
                step = step * 10 + static_cast<unsigned>(c - '0');
                if (step > 1000) return fail(std::string("step out of range in ") + spec.what);
            }
            if (step == 0) return fail(std::string("zero step in ") + spec.what);
            if (part.find('-') == part.npos && part != "*" && part != "?") {
                // "a/n": from a to the end of the field.
                CORVANE_TAKE(first, parse_value(part, spec));
                // In the seconds field, 50/5 sets 50 and 55.
                for (unsigned v = first; v <= spec.high; v += step) bits.set(v);
                if (comma == field.npos) break;
                start = comma + 1;
                continue;
            }
        }
        unsigned low = spec.low, high = spec.high;
        if (part == "?" && !spec.question_mark) return fail(std::string("? not allowed in ") + spec.what);
        if (part != "*" && part != "?") {
            auto dash = part.find('-');
            CORVANE_TAKE(a, parse_value(part.substr(0, dash), spec));
            low = high = a;
            if (dash != part.npos) {
                CORVANE_TAKE(b, parse_value(part.substr(dash + 1), spec));
                // Ranges do not wrap: FRI-SUN is 5 to 0 and is refused, while 5-7 works because 7
                // is Sunday too.
                if (b < a) return fail(std::string("descending range in ") + spec.what);
                high = b;
            }
        }
        // 10-20/5 sets 10, 15 and 20; a lone value has low equal to high and sets one bit.
        for (unsigned v = low; v <= high; v += step) bits.set(v);
        if (comma == field.npos) break;
        start = comma + 1;
    }
    return bits;
}

template <std::size_t N>
std::bitset<N> narrow(const std::bitset<64>& bits) {
    std::bitset<N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = bits[i];
    return out;
}

// The first set bit at or after `from`, or N.
template <std::size_t N>
unsigned next_set(const std::bitset<N>& bits, unsigned from) {
    while (from < N && !bits[from]) ++from;
    return from;
}

}  // namespace

Result<CronSchedule> CronSchedule::parse(std::string_view expression) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < expression.size()) {
        while (i < expression.size() && (expression[i] == ' ' || expression[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < expression.size() && expression[i] != ' ' && expression[i] != '\t') ++i;
        if (i > start) fields.push_back(expression.substr(start, i - start));
    }
    if (fields.size() != 6) return fail("expected 6 fields, found " + std::to_string(fields.size()));

    static const FieldSpec kSpecs[] = {
        {"seconds", 0, 59, nullptr, false},    {"minutes", 0, 59, nullptr, false},
        {"hours", 0, 23, nullptr, false},      {"day of month", 1, 31, nullptr, true},
        {"month", 1, 12, &kMonthNames, false}, {"day of week", 0, 7, &kDayNames, true},
    };
    std::bitset<64> bits[6];
    for (std::size_t f = 0; f < 6; ++f) {
        CORVANE_TAKE(parsed, parse_field(fields[f], kSpecs[f]));
        bits[f] = parsed;
    }
    CronSchedule s;
    s.seconds_ = narrow<60>(bits[0]);
    s.minutes_ = narrow<60>(bits[1]);
    s.hours_ = narrow<24>(bits[2]);
    s.days_ = narrow<32>(bits[3]);
    s.months_ = narrow<13>(bits[4]);
    s.weekdays_ = narrow<7>(bits[5]);
    // Narrowing to seven bits cut off weekday 7, so it is folded into bit 0 here.
    if (bits[5][7]) s.weekdays_.set(0);
    s.any_day_ = fields[3] == "*" || fields[3] == "?";
    s.any_weekday_ = fields[5] == "*" || fields[5] == "?";
    return s;
}

bool CronSchedule::day_matches(std::int64_t y, unsigned m, unsigned d) const {
    const bool day = days_[d];
    // The second modulo keeps days before 1970 in range: day -5 gives -1, then 6, a Saturday.
    const auto weekday =
        static_cast<unsigned>(((days_from_civil(y, m, d) + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
    const bool wday = weekdays_[weekday];
    if (any_day_ && any_weekday_) return true;
    if (any_day_) return wday;
    if (any_weekday_) return day;
    // With 13 and FRI given, the 13th matches and so does a Friday.
    return day || wday;
}

// Checks from the month down to the second. A field that fails moves to its next candidate, resets
// the smaller ones to their lowest values and starts the loop over, so no match is jumped. With
// minute 15 set and the other fields open, 10:20:30 finds no later minute, moves to 11:00:00 and
// ends at 11:15:00.
std::optional<std::int64_t> CronSchedule::next_local_match(std::int64_t local) const {
    const std::int64_t day_number = floor_div(local, kDay);
    std::int64_t rest = local - day_number * kDay;
    std::int64_t y;
    unsigned mo, d;
    civil_from_days(day_number, y, mo, d);
    unsigned h = static_cast<unsigned>(rest / 3600), mi = static_cast<unsigned>(rest / 60 % 60),
             s = static_cast<unsigned>(rest % 60);
    const std::int64_t last_year = y + kHorizonYears;
    while (true) {
        // Carry over whatever the previous round pushed past its end.
        if (s > 59) s = 0, ++mi;
        if (mi > 59) mi = 0, ++h;
        if (h > 23) h = 0, ++d;
        if (d > days_in_month(y, mo)) d = 1, ++mo;
        if (mo > 12) mo = 1, ++y;
        if (y > last_year) return std::nullopt;

        if (!months_[mo]) {
            // Wrapped here: the day carry above looks the month up before its own wrap would.
            if (++mo > 12) mo = 1, ++y;
            d = 1, h = mi = s = 0;
            continue;
        }
        if (!day_matches(y, mo, d)) {
            ++d, h = mi = s = 0;
            continue;
        }
        if (unsigned nh = next_set(hours_, h); nh != h) {
            if (nh == 24) ++d, h = mi = s = 0;
            else h = nh, mi = s = 0;
            continue;
        }
        if (unsigned nm = next_set(minutes_, mi); nm != mi) {
            if (nm == 60) ++h, mi = s = 0;
            else mi = nm, s = 0;
            continue;
        }
        if (unsigned ns = next_set(seconds_, s); ns != s) {
            if (ns == 60) ++mi, s = 0;
            else s = ns;
            continue;
        }
        return days_from_civil(y, mo, d) * kDay + h * 3600 + mi * 60 + s;
    }
}

namespace {
// The first instant in (from, to] whose offset differs from `offset`. Offsets change at most a few times
// a year, so probing a day at a time and then halving finds the change.
std::optional<std::int64_t> first_change(const platform::TimeZone& zone, std::int64_t from, std::int64_t to,
                                         std::int64_t offset) {
    for (std::int64_t p = from; p < to;) {
        const std::int64_t q = std::min(to, p + kDay);
        if (zone.offset_at(q) != offset) {
            // lo keeps the old offset and hi a different one throughout, so once they are a second
            // apart hi is the first second after the change. This relies on the given offset
            // holding at from.
            std::int64_t lo = p, hi = q;
            while (hi - lo > 1) {
                const std::int64_t mid = lo + (hi - lo) / 2;
                (zone.offset_at(mid) == offset ? lo : hi) = mid;
            }
            return hi;
        }
        p = q;
    }
    return std::nullopt;
}
}  // namespace

std::optional<std::int64_t> CronSchedule::next_after(std::int64_t after, const platform::TimeZone& zone) const {
    // A schedule that names every hour keeps firing through a repeated hour; otherwise it would
    // fall silent for that hour.
    const bool every_hour = hours_.all();
    std::int64_t x = after + 1;
    // Each round stays within one stretch of constant UTC offset.
    for (int round = 0; round < 4 * kHorizonYears + 8; ++round) {
        const std::int64_t offset = zone.offset_at(x);
        auto local = next_local_match(x + offset);
        if (!local) return std::nullopt;
        const std::int64_t instant = *local - offset;
        // Say the offset goes from +1 to +2 hours at 01:00 UTC. Local 02:30 under +1 is 01:30 UTC,
        // past the change, so the search resumes at 01:00 UTC, which reads 03:00, and 02:30 is
        // skipped that day.
        if (auto change = first_change(zone, x, instant, offset)) {
            x = *change;  // the match lies past the next offset change: look again from there
            continue;
        }
        if (!every_hour) {
            // A wall time repeated after the clocks went back fires only in its first pass.
            const std::int64_t earlier = zone.offset_at(instant - kDay);
            // Say the offset goes from +2 to +1 hours at 01:00 UTC. The second 02:30 is 01:30 UTC;
            // read under +2 it is 00:30 UTC, where +2 did hold, so it is a repeat. The search
            // resumes an hour past the change, at 03:00 local time.
            if (earlier > offset && zone.offset_at(*local - earlier) == earlier) {
                auto change = first_change(zone, instant - kDay, instant, earlier);
                x = change ? *change + (earlier - offset) : instant + 1;
                continue;
            }
        }
        return instant;
    }
    // Reached when the 48 rounds run out; two offset changes a year over ten years use about
    // twenty.
    return std::nullopt;
}

}  // namespace corvane::scheduler

// Cron expressions: parsing, occurrences against python3-croniter away from daylight-saving changes, and
// the chosen rule at them (a missing wall time is skipped, a repeated one fires in its first pass only
// unless the hour field names every hour).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "scheduler/cron.hpp"
#include "scheduler/job_scheduler.hpp"
#include "test_support.hpp"

namespace corvane::scheduler {
namespace {

// Points the process's local zone at `zone` for the test's life.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedZone() {
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

std::int64_t utc(int y, int mo, int d, int h, int mi, int s = 0) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return ::timegm(&t);
}

std::vector<std::int64_t> occurrences(const std::string& expr, std::int64_t from, int n) {
    auto schedule = CronSchedule::parse(expr);
    EXPECT_TRUE(schedule) << expr << ": " << (schedule ? "" : schedule.error());
    std::vector<std::int64_t> out;
    if (!schedule) return out;
    for (std::int64_t t = from; static_cast<int>(out.size()) < n;) {
        auto next = schedule->next_after(t, platform::local_time_zone());
        if (!next) break;
        out.push_back(*next);
        t = *next;
    }
    return out;
}

TEST(Cron, ParsingRefusesWhatIsNotSixFields) {
    for (const char* bad :
         {"", "0 */5 * * *", "* * * * * * *", "60 * * * * *", "* 60 * * * *", "* * 24 * * *", "* * * 0 * *",
          "* * * 32 * *", "* * * * 13 *", "* * * * * 8", "*/0 * * * * *", "5-1 * * * * *", "? * * * * *", "a * * * * *",
          "1,,2 * * * * *", "*/ * * * * *", "* * * * FOO *", "1-2-3 * * * * *"})
        EXPECT_FALSE(CronSchedule::parse(bad)) << bad;
    for (const char* good : {"0 */5 * * * *", " 0  0 9\t* * MON-FRI ", "0 0 0 ? JAN,jul sun", "0 0 0 1 * ?",
                             "5/15 0 0 * * 7", "0 0 0 * * 0-7"})
        EXPECT_TRUE(CronSchedule::parse(good)) << good;
    // Valid fields that never meet: refused when a job is made of them.
    EXPECT_EQ(JobScheduler::check_cron("0 0 0 30 2 *", 0, platform::local_time_zone()).error(), kNoNextTick);
    EXPECT_EQ(JobScheduler::check_cron("0 */5 * * *", 0, platform::local_time_zone()).error(), kParseSchedule);
}

// Runs python3-croniter over every case at once; its fields put seconds last.
std::optional<json> croniter_answers(const json& cases) {
    const char* python = "/usr/bin/python3";
    if (!std::filesystem::exists(python)) return std::nullopt;
    test::TempDir dir;
    const auto script = dir.path() / "ref.py";
    const auto input = dir.path() / "cases.json";
    // croniter 1.3 has no "?" and no 7 for Sunday, so the table leaves those out.
    std::ofstream(script) << R"(
import json, sys
from datetime import datetime
from zoneinfo import ZoneInfo
from croniter import croniter
out = []
for c in json.load(open(sys.argv[1])):
    f = c["expr"].split()
    it = croniter(" ".join(f[1:] + f[:1]), datetime.fromtimestamp(c["from"], ZoneInfo(c["zone"])))
    out.append([int(it.get_next(float)) for _ in range(c["n"])])
print(json.dumps(out))
)";
    std::ofstream(input) << cases.dump();
    const std::string command = std::string(python) + " " + script.string() + " " + input.string() + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string text;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) text.append(buf, n);
    if (::pclose(pipe) != 0 || text.empty()) return std::nullopt;
    return json::parse(text);
}

TEST(Cron, MatchesCroniterAwayFromTransitions) {
    const char* expressions[] = {
        "*/10 * * * * *", "0 */5 * * * *",      "30 15 9 * * MON-FRI", "0 0 12 1,15 * *", "0 0 0 1 JAN,JUL *",
        "0 0 8 * * 0",    "0 0 8 * * SUN",      "0 0 8 13 * 5",        "0 0 0 29 2 *",    "15-45/10 0 0 * * *",
        "0 5/20 * * * *", "0 0 9-17/2 * * 1-5", "0 0 0 * * 6,0",       "0 0 0 31 * *",    "59 59 23 * * *",
        "0 30 2 * * *",   "0 0 3 * * sat",      "1,2,3 4 5 6 7 *",
    };
    // Mid-winter and mid-summer starts; six occurrences of a daily expression stay clear of the changes.
    const std::int64_t starts[] = {utc(2024, 1, 15, 10, 17, 23), utc(2024, 7, 15, 10, 17, 23),
                                   utc(2023, 12, 31, 23, 59, 59)};
    const char* zones[] = {"Europe/Berlin", "America/New_York"};
    json cases = json::array();
    for (const char* zone : zones)
        for (std::int64_t from : starts)
            for (const char* expr : expressions)
                cases.push_back({{"expr", expr}, {"from", from}, {"zone", zone}, {"n", 6}});
    auto expected = croniter_answers(cases);
    if (!expected) GTEST_SKIP() << "python3-croniter is not available";
    ASSERT_EQ(expected->size(), cases.size());
    // croniter misplaces occurrences beyond a change of offset, so only the stretch from the start to the
    // first change is compared; the changes themselves are the next test's.
    auto same_stretch = [](std::int64_t from, std::int64_t to) {
        const auto& zone = platform::local_time_zone();
        const std::int64_t offset = zone.offset_at(from);
        for (std::int64_t t = from; t < to; t += 3600)
            if (zone.offset_at(t) != offset) return false;
        return zone.offset_at(to) == offset;
    };
    std::size_t compared = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        ScopedZone zone(c["zone"].get<std::string>().c_str());
        auto ours = occurrences(c["expr"], c["from"], 6);
        auto theirs = (*expected)[i].get<std::vector<std::int64_t>>();
        std::size_t n = 0;
        while (n < theirs.size() && same_stretch(c["from"], theirs[n])) ++n;
        ASSERT_GE(ours.size(), n) << c.dump();
        EXPECT_EQ(std::vector<std::int64_t>(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(n)),
                  std::vector<std::int64_t>(theirs.begin(), theirs.begin() + static_cast<std::ptrdiff_t>(n)))
            << c.dump();
        compared += n;
    }
    EXPECT_GT(compared, cases.size() * 4);  // most cases are compared in full
}

TEST(Cron, DaylightSavingChanges) {
    struct Case {
        const char* zone;
        const char* expr;
        std::int64_t from;
        std::vector<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        // Berlin springs forward at 01:00 UTC on 31 March 2024: 02:xx does not exist that day.
        {"Europe/Berlin", "0 30 2 * * *", utc(2024, 3, 30, 12, 0), {utc(2024, 4, 1, 0, 30), utc(2024, 4, 2, 0, 30)}},
        {"Europe/Berlin",
         "0 */30 * * * *",
         utc(2024, 3, 31, 0, 0),
         {utc(2024, 3, 31, 0, 30), utc(2024, 3, 31, 1, 0), utc(2024, 3, 31, 1, 30)}},
        // Berlin falls back at 01:00 UTC on 27 October 2024: 02:xx comes twice.
        {"Europe/Berlin",
         "0 30 2 * * *",
         utc(2024, 10, 26, 12, 0),
         {utc(2024, 10, 27, 0, 30), utc(2024, 10, 28, 1, 30)}},
        {"Europe/Berlin",
         "0 */30 * * * *",
         utc(2024, 10, 27, 0, 0),
         {utc(2024, 10, 27, 0, 30), utc(2024, 10, 27, 1, 0), utc(2024, 10, 27, 1, 30), utc(2024, 10, 27, 2, 0)}},
        {"Europe/Berlin",
         "0 0,20,40 * * * *",
         utc(2024, 10, 27, 0, 10),
         {utc(2024, 10, 27, 0, 20), utc(2024, 10, 27, 0, 40), utc(2024, 10, 27, 1, 0), utc(2024, 10, 27, 1, 20)}},
        // Starting inside the second pass: its repeated wall time has fired already.
        {"Europe/Berlin", "0 45 2 * * *", utc(2024, 10, 27, 1, 10), {utc(2024, 10, 28, 1, 45)}},
        // New York springs forward at 07:00 UTC on 10 March 2024 and falls back at 06:00 UTC on 3 November.
        {"America/New_York", "0 30 2 * * *", utc(2024, 3, 9, 12, 0), {utc(2024, 3, 11, 6, 30)}},
        {"America/New_York",
         "0 30 1 * * *",
         utc(2024, 11, 2, 12, 0),
         {utc(2024, 11, 3, 5, 30), utc(2024, 11, 4, 6, 30)}},
        {"America/New_York",
         "0 0 * * * *",
         utc(2024, 11, 3, 4, 30),
         {utc(2024, 11, 3, 5, 0), utc(2024, 11, 3, 6, 0), utc(2024, 11, 3, 7, 0)}},
        {"America/New_York",
         "0 0 */1 * * *",
         utc(2024, 11, 3, 4, 30),
         {utc(2024, 11, 3, 5, 0), utc(2024, 11, 3, 6, 0), utc(2024, 11, 3, 7, 0)}},
        {"America/New_York",
         "0 0,30 1-2 * * *",
         utc(2024, 11, 3, 4, 0),
         {utc(2024, 11, 3, 5, 0), utc(2024, 11, 3, 5, 30), utc(2024, 11, 3, 7, 0), utc(2024, 11, 3, 7, 30)}},
    };
    for (const Case& c : cases) {
        ScopedZone zone(c.zone);
        EXPECT_EQ(occurrences(c.expr, c.from, static_cast<int>(c.expected.size())), c.expected)
            << c.zone << " " << c.expr;
    }
}

}  // namespace
}  // namespace corvane::scheduler

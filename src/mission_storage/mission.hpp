// The mission record: a prompt to run again later in one conversation, with its two JSON forms.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"

namespace corvane {

enum class TriggerType { Cron, Interval, Once };
enum class MissionStatus { Active, Completed, Failed };

std::string_view to_string(TriggerType type);
std::string_view to_string(MissionStatus status);

struct MissionTrigger {
    TriggerType trigger_type = TriggerType::Cron;
    std::optional<std::string> cron;
    std::optional<std::uint64_t> interval_secs;

    bool operator==(const MissionTrigger&) const = default;
};

struct MissionWorkflow {
    std::string prompt;
    std::optional<std::string> model_id;
    std::vector<std::string> tools;

    bool operator==(const MissionWorkflow&) const = default;
};

struct Mission {
    std::string id;
    std::string name;
    std::string description;
    std::string conversation_id;
    MissionTrigger trigger;
    MissionWorkflow workflow;
    MissionStatus status = MissionStatus::Active;
    std::int64_t created_at = 0;
    std::optional<std::int64_t> next_execution_time;

    bool operator==(const Mission&) const = default;
};

// A new Active mission with a fresh id. `now` reads the clock as Unix seconds; it is read twice, once for
// the first planned run and once for created_at. The planned run saturates instead of overflowing.
Mission make_mission(std::string name, std::string description, std::string conversation_id, MissionTrigger trigger,
                     MissionWorkflow workflow, const std::function<std::int64_t()>& now);

// The record as a JSON value, members in declared order; dump() is the compact form.
json to_json(const Mission& mission);
// The file form: two-space indentation, no line break after the closing brace.
Result<std::string> to_file_text(const Mission& mission);

// Reads one mission from JSON text under the record's strict rules. The error names the first broken rule
// and ends with " at line <l> column <c>".
Result<Mission> parse_mission(std::string_view text);

}  // namespace corvane

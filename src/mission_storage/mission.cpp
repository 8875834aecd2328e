/*
 * Creates mission records and turns them into JSON. make_mission plans the first run from the
 * trigger, then fills in the record. to_json builds the value from the record and the enum names,
 * and to_file_text prints that value as text, turning a JSON exception into an error.
 */
#include "mission_storage/mission.hpp"

#include <limits>

#include "core/uuid.hpp"

namespace corvane {

// These names go into the JSON, so renaming one changes the stored form. The return after the
// switch covers a value outside the enumerators.
std::string_view to_string(TriggerType type) {
    switch (type) {
        case TriggerType::Cron: return "Cron";
        case TriggerType::Interval: return "Interval";
        case TriggerType::Once: return "Once";
    }
    return "Cron";
}

std::string_view to_string(MissionStatus status) {
    switch (status) {
        case MissionStatus::Active: return "Active";
        case MissionStatus::Completed: return "Completed";
        case MissionStatus::Failed: return "Failed";
    }
    return "Active";
}

namespace {

std::int64_t saturating_add(std::int64_t base, std::uint64_t secs) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    if (base >= 0 && secs > static_cast<std::uint64_t>(kMax - base)) return kMax;
    // The room above a negative base is kMax plus its magnitude. Negating base + 1 and adding 1
    // afterwards avoids overflow at the smallest value. For base -1 the room is kMax + 1, which
    // lands exactly on kMax.
    if (base < 0 && secs > static_cast<std::uint64_t>(kMax) + static_cast<std::uint64_t>(-(base + 1)) + 1) return kMax;
    // Adding as unsigned wraps without undefined behaviour: -5 plus 10 gives 5.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(base) + secs);
}

template <class T>
json optional_value(const std::optional<T>& value) {
    // A missing value is written as null, so the key is still present.
    return value ? json(*value) : json(nullptr);
}

}  // namespace

Mission make_mission(std::string name, std::string description, std::string conversation_id, MissionTrigger trigger,
                     MissionWorkflow workflow, const std::function<std::int64_t()>& now) {
    const std::int64_t planned_from = now();
    // Stays empty for an Interval or Once trigger without interval_secs. With the clock at 1000, a
    // cron trigger gives 1060 and an interval of 300 gives 1300; a cron trigger's own
    // interval_secs is ignored.
    std::optional<std::int64_t> next;
    // A cron mission is planned a minute ahead without evaluating its expression.
    if (trigger.trigger_type == TriggerType::Cron) next = saturating_add(planned_from, 60);
    else if (trigger.interval_secs) next = saturating_add(planned_from, *trigger.interval_secs);

    Mission mission;
    mission.id = Uuid::random_v4().text();
    mission.name = std::move(name);
    mission.description = std::move(description);
    mission.conversation_id = std::move(conversation_id);
    // The trigger is moved away here, so the planning above has to come first.
    mission.trigger = std::move(trigger);
    mission.workflow = std::move(workflow);
    mission.status = MissionStatus::Active;
    mission.created_at = now();
    mission.next_execution_time = next;
    return mission;
}

json to_json(const Mission& m) {
    json trigger = json::object();
    trigger["trigger_type"] = to_string(m.trigger.trigger_type);
    trigger["cron"] = optional_value(m.trigger.cron);
    trigger["interval_secs"] = optional_value(m.trigger.interval_secs);

    json workflow = json::object();
    workflow["prompt"] = m.workflow.prompt;
    workflow["model_id"] = optional_value(m.workflow.model_id);
    workflow["tools"] = m.workflow.tools;

    json out = json::object();
    out["id"] = m.id;
    out["name"] = m.name;
    out["description"] = m.description;
    out["conversation_id"] = m.conversation_id;
    out["trigger"] = std::move(trigger);
    out["workflow"] = std::move(workflow);
    out["status"] = to_string(m.status);
    out["created_at"] = m.created_at;
    out["next_execution_time"] = optional_value(m.next_execution_time);
    return out;
}

Result<std::string> to_file_text(const Mission& mission) {
    try {
        // dump throws when a string is not valid UTF-8.
        return to_json(mission).dump(2);
    } catch (const json::exception& e) {
        return fail(std::string("序列化失败: ") + e.what());
    }
}

}  // namespace corvane

// The one mission scheduler of the process: the job scheduler, the missions known in this run, the job
// of each active mission and the bound device identifier.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "mission_storage/mission.hpp"
#include "platform/time_zone.hpp"
#include "scheduler/job_scheduler.hpp"
#include "shared/app.hpp"

namespace corvane {

// The mission map, shared by the scheduler and the jobs it makes.
struct MissionMap {
    std::mutex mutex;
    std::map<std::string, Mission> missions;
};

class MissionScheduler {
public:
    // Error: "创建调度器失败: {}" with the job scheduler's error kind.
    static Result<std::shared_ptr<MissionScheduler>> create(
        AppHandle app, std::shared_ptr<scheduler::Clock> clock, scheduler::Executor executor,
        const platform::TimeZone& zone = platform::local_time_zone());

    // Error: "启动调度器失败: {}".
    Result<void> start_scheduler();
    void set_device_id(std::string device_id);
    std::optional<std::string> get_device_id();

    // Gives an Active mission its one job and records it; a mission that is not Active is only recorded.
    Result<void> add_mission(Mission mission);
    // Takes up the bound device's mission files: fires the overdue ones, schedules the active ones.
    Result<void> load_missions();
    // Removes the mission's job and its entry; an unknown id is no error.
    void remove_mission(const std::string& id);
    std::vector<Mission> all_missions();
    std::optional<Mission> find_mission(const std::string& id);

    scheduler::JobScheduler& jobs() { return *job_scheduler_; }
    std::optional<Uuid> job_id_of(const std::string& mission_id);

    MissionScheduler(AppHandle app, std::shared_ptr<scheduler::JobScheduler> jobs);

private:
    AppHandle app_;
    std::shared_ptr<scheduler::JobScheduler> job_scheduler_;
    std::shared_ptr<MissionMap> missions_ = std::make_shared<MissionMap>();
    std::mutex job_ids_mutex_;
    std::map<std::string, Uuid> job_ids_;
    std::mutex device_mutex_;
    std::optional<std::string> device_id_;
    std::mutex load_mutex_;  // two loads never interleave, so no mission gets two jobs
};

// The checks that making the trigger's job applies, with the same error texts; for a mission that is to
// be stored before any scheduler has seen it.
Result<void> check_mission_trigger(const MissionTrigger& trigger, std::int64_t now,
                                   const platform::TimeZone& zone = platform::local_time_zone());

// "120s", "1.5s", "120.000153s", "250ms", "3.2µs", "17ns".
std::string format_delay(std::chrono::nanoseconds delay);

}  // namespace corvane

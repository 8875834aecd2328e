// The device's mission files: one <id>.json per mission in <data directory>/user_<deviceId>/missions.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "mission_storage/mission.hpp"

namespace corvane::mission_storage {

inline constexpr const char* kInvalidDeviceId = "无效的设备标识";

// A device id becomes one folder name: no separator, drive colon or NUL (empty is allowed: "user_").
bool is_safe_device_id(std::string_view device_id);
// A mission id names one file in the folder: not empty, ".", "..", and no separator, colon or NUL.
bool is_plain_file_name(std::string_view mission_id);

// Creates the folder and every missing folder above it.
Result<std::filesystem::path> get_missions_dir(std::string_view device_id);
// Replaces <id>.json atomically with the mission's file form.
Result<void> save_mission_file(std::string_view device_id, const Mission& mission);
// Every file ending in ".json" that holds a mission, newest first (stable by created_at). A file that
// cannot be read or is not a mission is skipped with a warning; the others still load.
Result<std::vector<Mission>> load_all_missions(std::string_view device_id);
// Removes <id>.json when it is there; an id that is not a plain file name removes nothing.
Result<void> delete_mission_file(std::string_view device_id, std::string_view mission_id);

}  // namespace corvane::mission_storage

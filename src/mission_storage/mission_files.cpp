/*
 * Stores each mission as a JSON file in a folder per device. Saving, loading and deleting all
 * start with get_missions_dir, which checks the device id and creates the folder, so even a load
 * or delete can create it. Mission ids are checked separately before they become file names.
 * Loading tolerates bad files but not a failed directory listing.
 */
#include "mission_storage/mission_files.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/atomic_file.hpp"
#include "core/log.hpp"
#include "core/os_error.hpp"
#include "core/read_file.hpp"
#include "core/utf8.hpp"
#include "data_dir/data_dir.hpp"

namespace corvane::mission_storage {

namespace fs = std::filesystem;

namespace {
constexpr const char* kTarget = "app_lib::mission_storage";

// The length 4 keeps the NUL in the set, which the literal alone would cut off.
bool has_unsafe_char(std::string_view s) { return s.find_first_of(std::string_view("/\\:\0", 4)) != s.npos; }

std::string quoted(const fs::path& path) {
    // The replace handler keeps a path with invalid UTF-8 from throwing while a warning is being
    // logged; quotes and control characters come out escaped.
    return json(path.string()).dump(-1, ' ', false, json::error_handler_t::replace);
}
}  // namespace

bool is_safe_device_id(std::string_view device_id) { return !has_unsafe_char(device_id); }

bool is_plain_file_name(std::string_view id) { return !id.empty() && id != "." && id != ".." && !has_unsafe_char(id); }

Result<fs::path> get_missions_dir(std::string_view device_id) {
    CORVANE_TAKE(data, get_data_dir());
    // Checked before anything is created. Id "42" gives user_42/missions, and the prefix turns
    // even ".." into the ordinary name "user_..".
    if (!is_safe_device_id(device_id)) return fail(kInvalidDeviceId);
    fs::path dir = data / ("user_" + std::string(device_id)) / "missions";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail("创建目录失败: " + os_error_text(ec));
    return dir;
}

Result<void> save_mission_file(std::string_view device_id, const Mission& mission) {
    CORVANE_TAKE(dir, get_missions_dir(device_id));
    // The id becomes the file name, so it is checked before it is joined to the folder.
    if (!is_plain_file_name(mission.id)) return fail("写入文件失败: 无效的任务标识");
    CORVANE_TAKE(text, to_file_text(mission));
    auto written = write_file_atomic(dir / (mission.id + ".json"), text);
    if (!written) return fail("写入文件失败: " + written.error());
    return {};
}

Result<std::vector<Mission>> load_all_missions(std::string_view device_id) {
    CORVANE_TAKE(dir, get_missions_dir(device_id));
    std::vector<Mission> missions;
    std::error_code ec;
    if (!fs::exists(dir, ec)) return missions;
    fs::directory_iterator it(dir, ec);
    if (ec) return fail("读取目录失败: " + os_error_text(ec));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return fail("读取条目失败: " + os_error_text(ec));
        const fs::path& path = it->path();
        // A file named just ".json" has no extension by the filesystem library's rules and is
        // passed over.
        if (path.filename().extension() != ".json") continue;
        std::string text;
        int err = 0;
        // Empty means the file was read and is valid UTF-8; the text reaches parse_mission only
        // then.
        std::string problem;
        if (!read_whole_file(path, text, err)) problem = os_error_text(err);
        else if (!utf8::is_valid(text)) problem = utf8::kInvalidText;
        if (!problem.empty()) {
            log::warn(kTarget, "[MissionStorage] 读取任务文件失败: {}, 错误: {}", quoted(path), problem);
            continue;
        }
        auto mission = parse_mission(text);
        if (!mission) {
            log::warn(kTarget, "[MissionStorage] 解析任务文件失败: {}, 错误: {}", quoted(path), mission.error());
            continue;
        }
        missions.push_back(std::move(*mission));
    }
    // A failed increment leaves the iterator at the end, which stops the loop. Without this check
    // a listing cut short would pass as complete.
    if (ec) return fail("读取条目失败: " + os_error_text(ec));
    // Missions created in the same second keep the order of the directory listing, which is
    // unspecified.
    std::stable_sort(missions.begin(), missions.end(),
                     [](const Mission& a, const Mission& b) { return a.created_at > b.created_at; });
    return missions;
}

Result<void> delete_mission_file(std::string_view device_id, std::string_view mission_id) {
    CORVANE_TAKE(dir, get_missions_dir(device_id));
    if (!is_plain_file_name(mission_id)) return {};
    const fs::path path = dir / (std::string(mission_id) + ".json");
    std::error_code ec;
    // Looks at the entry itself, so a link with a missing target still counts as present and
    // unlink removes the link. An entry that cannot be examined is treated as absent, which is
    // success.
    auto status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) return {};
    if (::unlink(path.c_str()) != 0) return fail("删除文件失败: " + last_os_error_text());
    return {};
}

}  // namespace corvane::mission_storage

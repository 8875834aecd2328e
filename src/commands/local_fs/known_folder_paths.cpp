/*
 * Answers the known-folder commands by asking the platform layer for a path and turning it into
 * JSON text, or into a fixed error message when the platform has none.
 */
#include "commands/local_fs/known_folder_paths.hpp"

#include <filesystem>
#include <optional>

#include "core/utf8.hpp"
#include "platform/known_folders.hpp"

namespace corvane::local_fs {

namespace {
// The path goes through utf8::lossy because a file name on Linux may hold bytes that are not
// UTF-8, which JSON text cannot carry.
Result<json> answer(const std::optional<std::filesystem::path>& folder, const char* error) {
    if (!folder) return fail(error);
    return json(utf8::lossy(folder->string()));
}
}  // namespace

Result<json> get_local_data_path() { return answer(platform::local_data_folder(), "无法获取本地数据路径"); }
Result<json> get_desktop_path() { return answer(platform::desktop_folder(), "无法获取桌面路径"); }
Result<json> get_downloads_path() { return answer(platform::downloads_folder(), "无法获取下载目录路径"); }
Result<json> get_documents_path() { return answer(platform::documents_folder(), "无法获取文档目录路径"); }

}  // namespace corvane::local_fs

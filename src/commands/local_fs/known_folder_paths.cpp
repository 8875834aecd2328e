#include "commands/local_fs/known_folder_paths.hpp"

#include "core/utf8.hpp"
#include "platform/known_folders.hpp"

namespace corvane::local_fs {

Result<json> get_local_data_path() {
    auto folder = platform::local_data_folder();
    if (!folder) return fail("无法获取本地数据路径");
    return json(utf8::lossy(folder->string()));
}

}  // namespace corvane::local_fs

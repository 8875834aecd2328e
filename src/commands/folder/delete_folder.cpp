#include "commands/folder/delete_folder.hpp"

#include <sys/stat.h>

#include "commands/data_dir.hpp"
#include "core/os_error.hpp"

namespace corvane::folder {

Result<json> delete_folder(const std::filesystem::path& data_dir, std::string_view folder_path) {
    auto rel = confine_relative(folder_path);
    if (!rel) return fail("删除文件夹失败: " + rel.error());
    const auto target = data_dir / *rel;
    struct stat st{};
    if (::stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return json(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(target, ec);
    if (ec) return fail("删除文件夹失败: " + os_error_text(ec));
    return json(nullptr);
}

}  // namespace corvane::folder

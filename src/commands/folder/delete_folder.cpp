#include "commands/folder/delete_folder.hpp"

#include <sys/stat.h>

#include "core/os_error.hpp"
#include "data_dir/data_dir.hpp"

namespace corvane::folder {

Result<json> delete_folder(const std::filesystem::path& data_dir, std::string_view folder_path) {
    static constexpr const char* kPrefix = "删除文件夹失败: ";
    // An empty path would name the whole data directory: every stored file of every device.
    if (names_data_dir(folder_path)) return fail(std::string(kPrefix) + "不能删除数据目录本身");
    auto target = path_in_data_dir(data_dir, folder_path, LastPart::Itself);
    if (!target) return fail(kPrefix + target.error());
    struct stat st {};
    if (::stat(target->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return json(nullptr);
    // remove_all takes a link as the link: nothing outside the tree is touched.
    std::error_code ec;
    std::filesystem::remove_all(*target, ec);
    if (ec) return fail(kPrefix + os_error_text(ec));
    return json(nullptr);
}

}  // namespace corvane::folder

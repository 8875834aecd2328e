// download_folder: exports a knowledge folder's directory tree to a folder the user picks.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/json.hpp"
#include "core/result.hpp"
#include "platform/file_dialogs.hpp"

namespace corvane::folder {

struct FolderExport {
    std::string folder_id;
    std::string folder_name;
    std::string user_id;
    std::optional<std::string> parent_id;  // the ids of the enclosing folders joined by "/"
};

// Blocks while the folder dialog is open. Answers the full path of the copy.
Result<json> download_folder(const std::filesystem::path& data_dir,
                             const std::optional<std::filesystem::path>& downloads, platform::FileDialogs& dialogs,
                             const FolderExport& request);

// Copies a tree into `destination`, merging into what is there. Symbolic links are not copied or followed,
// so nothing outside the source tree is read.
Result<void> copy_dir_recursive(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace corvane::folder

// delete_folder: removes a folder tree below the data directory.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/json.hpp"

#include "core/result.hpp"

namespace corvane::folder {

// Nothing there, or a file there: null and nothing done. Paths leading outside are refused.
Result<json> delete_folder(const std::filesystem::path& data_dir, std::string_view folder_path);

}  // namespace corvane::folder

// create_folder, move_item and write_text_file: directories and files below the data directory.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/json.hpp"
#include "core/result.hpp"

namespace corvane::folder {

// The directory and its missing ancestors; an existing directory is success.
Result<json> create_folder(const std::filesystem::path& data_dir, std::string_view folder_path);

// Renames a tree to its new place (creating the target's parent); a missing source is success.
// An existing target is refused, so nothing there is ever replaced.
Result<json> move_item(const std::filesystem::path& data_dir, std::string_view old_path, std::string_view new_path);

// Creates the parent directories and writes the text, truncating an existing file.
Result<json> write_text_file(const std::filesystem::path& data_dir, std::string_view path, std::string_view contents);

}  // namespace corvane::folder

// Whole-file replacement that never leaves a partial file: temp file in the same folder, fsync, rename.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace corvane {

// Error texts are OS error texts ("... (os error N)").
Result<void> write_file_atomic(const std::filesystem::path& file, std::string_view bytes);

// True for the names write_file_atomic gives its temporary files.
bool is_atomic_temp_name(std::string_view file_name);

}  // namespace corvane

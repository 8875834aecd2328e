// Whole-file replacement that never leaves a partial file: temp file in the same folder, fsync, rename.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace corvane {

// Error texts are OS error texts ("... (os error N)").
Result<void> write_file_atomic(const std::filesystem::path& file, std::string_view bytes);

// True for the names write_file_atomic gives its temporary files: ".<target>.corvane-<16 hex>.tmp", or
// ".corvane-<16 hex>.tmp" where the target's name is too long to carry.
bool is_atomic_temp_name(std::string_view file_name);

// Removes, below `root` (links not followed), the temporary files that writes of an earlier run left when they
// were cut off. Files of writes of this process are never touched. Answers how many were removed.
std::size_t sweep_cut_off_writes(const std::filesystem::path& root);

}  // namespace corvane

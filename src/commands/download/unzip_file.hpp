// unzip_file: extracts a ZIP archive into a folder and answers the file names written, in archive order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"

namespace corvane::download {

// The parts of an entry's name as a path below the target ("/" and "\" both separate), "." and ".."
// resolved; none when the name holds a NUL, a drive or UNC prefix, starts at a root or climbs above the top.
std::optional<std::vector<std::string>> safe_name_parts(std::string_view name);

// Never creates links or device files, never writes through an existing link, writes nothing outside
// `target_path`; an entry that fails while being copied leaves no file behind.
Result<json> unzip_file(std::string_view zip_path, std::string_view target_path);

}  // namespace corvane::download

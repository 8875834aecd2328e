// Outside text that becomes one part of a path: ids checked, display names made safe.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace corvane {

// An id used as one path component: not empty, not "." or "..", no separator, no NUL. Error = reason.
Result<void> single_component(std::string_view id);

// Every part of a "/"-joined id path (a folder path of ids) checked as single_component.
Result<void> component_path(std::string_view ids);

// `name` as one file name: separators and NUL become "_"; an empty, "." or ".." result falls back to
// `fallback` treated the same way, and to "document" when that is no name either.
std::string safe_file_name(std::string_view name, std::string_view fallback);

}  // namespace corvane

// Writing a whole file in place (created or truncated first), with the errno of a failure.
#pragma once

#include <filesystem>
#include <string_view>

namespace corvane {

// False with `err` set when the file cannot be created, truncated or written; `opened` (when given)
// tells whether the failure came after the file was created or truncated.
bool write_whole_file(const std::filesystem::path& file, std::string_view bytes, int& err, bool* opened = nullptr);

}  // namespace corvane

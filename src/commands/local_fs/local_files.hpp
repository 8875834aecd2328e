// read_local_file, write_local_file, create_local_directory, delete_local_file: files anywhere, by full path.
#pragma once

#include <string_view>

#include "core/json.hpp"
#include "core/result.hpp"

namespace corvane::local_fs {

// The whole file as UTF-8 text.
Result<json> read_local_file(std::string_view path);
// Creates the parent directories, then creates or truncates the file.
Result<json> write_local_file(std::string_view path, std::string_view content);
Result<json> create_local_directory(std::string_view path);
// A file, or a directory with everything below it. A symbolic link is removed as the link.
Result<json> delete_local_file(std::string_view path);

}  // namespace corvane::local_fs

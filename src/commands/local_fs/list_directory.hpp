// list_directory: the entries of a directory given by its full path, in the order the system lists them.
#pragma once

#include <string_view>

#include "core/json.hpp"

#include "core/result.hpp"

namespace corvane::local_fs {

// Array of {name, path, is_file, is_dir, size, modified}.
Result<json> list_directory(std::string_view path);

}  // namespace corvane::local_fs

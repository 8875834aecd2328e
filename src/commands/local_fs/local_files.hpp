// read_local_file, write_local_file, create_local_directory, delete_local_file: files anywhere, by full path.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/json.hpp"
#include "core/result.hpp"

namespace corvane::local_fs {

// The largest answer of read_local_file, counted as the JSON text it crosses to the page as (a control
// character takes up to six bytes there). The web view takes seconds per hundred MiB of answer; past 256 MiB
// it takes minutes or gives up.
inline constexpr std::uint64_t kMaxReadFileBytes = 256ull << 20;

// The whole file as UTF-8 text. A file larger than kMaxReadFileBytes is refused before it is read, and one
// whose text as JSON text is larger, after.
Result<json> read_local_file(std::string_view path);
// Creates the parent directories, then creates or truncates the file.
Result<json> write_local_file(std::string_view path, std::string_view content);
Result<json> create_local_directory(std::string_view path);
// A file, or a directory with everything below it. A symbolic link is removed as the link.
Result<json> delete_local_file(std::string_view path);

}  // namespace corvane::local_fs

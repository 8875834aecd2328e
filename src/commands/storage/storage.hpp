// Key/value storage: one file per key below the data directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/json.hpp"

#include "core/result.hpp"

namespace corvane::storage {

// The key's file: the key itself when it holds a ".", else the key with ".json". Error = refusal reason.
Result<std::filesystem::path> key_to_path(const std::filesystem::path& data_dir, std::string_view key);

// Each takes the data directory; the commands' error texts are in the results.
Result<json> save_data(const std::filesystem::path& data_dir, std::string_view key, std::string_view value);
Result<json> load_data(const std::filesystem::path& data_dir, std::string_view key);
Result<json> delete_data(const std::filesystem::path& data_dir, std::string_view key);
json get_all_keys(const std::filesystem::path& data_dir);
Result<json> clear_all_data(const std::filesystem::path& data_dir);

}  // namespace corvane::storage

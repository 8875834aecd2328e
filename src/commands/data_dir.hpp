// The program's data directory and the confinement of relative paths below it.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.hpp"

namespace corvane {

inline constexpr const char* kNoDataDir = "无法获取数据目录";

// <local data folder>/corvane, looked up on every call; creates nothing. Error: "无法获取数据目录".
Result<std::filesystem::path> get_data_dir();

// A path relative to the data directory, parts separated by '/' or '\'. Refused (error = reason) when
// it is absolute, has a drive or other prefix, begins with a separator, has a ".." part or a NUL.
Result<std::filesystem::path> confine_relative(std::string_view relative);

}  // namespace corvane

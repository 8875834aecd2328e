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

enum class LastPart {
    Followed,  // the command acts on what the path leads to (create, write, copy)
    Itself,    // the command acts on the entry itself (delete, rename): a link there is the link
};

// `data_dir` joined with a confined `relative`, refused (error = reason) as confine_relative refuses, and
// also when an existing symbolic link on the way resolves outside the data directory.
Result<std::filesystem::path> path_in_data_dir(const std::filesystem::path& data_dir, std::string_view relative,
                                               LastPart last);

// True for a relative path that names the data directory itself ("", ".", "./", "/.").
bool names_data_dir(std::string_view relative);

}  // namespace corvane

// The user's well-known folders (XDG base and user directories) and the program's data directory.
#pragma once

#include <filesystem>
#include <optional>

namespace corvane::platform {

// $XDG_DATA_HOME, else ~/.local/share. Looked up on every call; nothing is created.
std::optional<std::filesystem::path> local_data_folder();
// $XDG_CONFIG_HOME, else ~/.config.
std::optional<std::filesystem::path> config_folder();
// The user directories of user-dirs.dirs in the config folder, read on every call; without an entry,
// ~/Desktop, ~/Documents, ~/Downloads.
std::optional<std::filesystem::path> desktop_folder();
std::optional<std::filesystem::path> documents_folder();
std::optional<std::filesystem::path> downloads_folder();

// <local data folder>/corvane; nothing is created.
std::optional<std::filesystem::path> data_directory();

}  // namespace corvane::platform

// Known folders from the XDG base-directory variables and GLib's user-directory table.
#include "platform/known_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <glib.h>

namespace corvane::platform {

namespace {
std::optional<std::filesystem::path> home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir && *found->pw_dir)
        return std::filesystem::path(found->pw_dir);
    return std::nullopt;
}

// A base-directory variable counts only when it holds an absolute path.
std::optional<std::filesystem::path> base_folder(const char* variable, const char* fallback_below_home) {
    if (const char* v = std::getenv(variable); v && v[0] == '/') return std::filesystem::path(v);
    auto home = home_folder();
    if (!home) return std::nullopt;
    return *home / fallback_below_home;
}

std::optional<std::filesystem::path> special(GUserDirectory which) {
    const char* dir = g_get_user_special_dir(which);
    if (!dir || !*dir) return std::nullopt;
    return std::filesystem::path(dir);
}
}  // namespace

std::optional<std::filesystem::path> local_data_folder() { return base_folder("XDG_DATA_HOME", ".local/share"); }
std::optional<std::filesystem::path> config_folder() { return base_folder("XDG_CONFIG_HOME", ".config"); }
std::optional<std::filesystem::path> desktop_folder() { return special(G_USER_DIRECTORY_DESKTOP); }
std::optional<std::filesystem::path> documents_folder() { return special(G_USER_DIRECTORY_DOCUMENTS); }
std::optional<std::filesystem::path> downloads_folder() { return special(G_USER_DIRECTORY_DOWNLOAD); }

std::optional<std::filesystem::path> data_directory() {
    auto base = local_data_folder();
    if (!base) return std::nullopt;
    return *base / "corvane";
}

}  // namespace corvane::platform

// Known folders from the XDG base-directory variables and the user-dirs.dirs table of xdg-user-dirs.
#include "platform/known_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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

}  // namespace

std::optional<std::filesystem::path> local_data_folder() { return base_folder("XDG_DATA_HOME", ".local/share"); }
std::optional<std::filesystem::path> config_folder() { return base_folder("XDG_CONFIG_HOME", ".config"); }

namespace {
// One entry of user-dirs.dirs ("XDG_DOWNLOAD_DIR=\"$HOME/Downloads\""), read afresh on every call (GLib's
// table is read once per process); without an entry, the folder xdg-user-dirs would make below home.
std::optional<std::filesystem::path> user_dir(std::string_view key, const char* fallback_below_home) {
    auto home = home_folder();
    std::optional<std::filesystem::path> found;  // a later line of the same key wins
    if (auto config = config_folder()) {
        std::ifstream in(*config / "user-dirs.dirs");
        std::string line;
        while (std::getline(in, line)) {
            std::string_view l = line;
            while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
            if (!l.starts_with(key) || l.substr(key.size(), 2) != "=\"") continue;
            l.remove_prefix(key.size() + 2);
            auto close = l.rfind('"');
            if (close == std::string_view::npos) continue;
            std::string value;
            for (std::size_t i = 0; i < close; ++i) {
                if (l[i] == '\\' && i + 1 < close) ++i;
                value += l[i];
            }
            if (value.starts_with("$HOME")) {
                std::string rest = value.substr(5);
                if (home && (rest.empty() || rest.front() == '/')) found = home->string() + rest;
            } else if (value.starts_with("/")) {
                found = value;
            }
        }
    }
    if (found) return found;
    if (!home) return std::nullopt;
    return *home / fallback_below_home;
}
}  // namespace

std::optional<std::filesystem::path> desktop_folder() { return user_dir("XDG_DESKTOP_DIR", "Desktop"); }
std::optional<std::filesystem::path> documents_folder() { return user_dir("XDG_DOCUMENTS_DIR", "Documents"); }
std::optional<std::filesystem::path> downloads_folder() { return user_dir("XDG_DOWNLOAD_DIR", "Downloads"); }

std::optional<std::filesystem::path> data_directory() {
    auto base = local_data_folder();
    if (!base) return std::nullopt;
    return *base / "corvane";
}

}  // namespace corvane::platform

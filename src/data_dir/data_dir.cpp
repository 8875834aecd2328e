/*
 * Finds the data directory and keeps relative paths below it, in two stages. confine_relative
 * judges the text alone, without touching the disk. path_in_data_dir runs that check first, then
 * walks the parts on disk to see where symbolic links lead.
 */
#include "data_dir/data_dir.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "platform/known_folders.hpp"

namespace corvane {

Result<std::filesystem::path> get_data_dir() {
    auto dir = platform::data_directory();
    if (!dir) return fail(kNoDataDir);
    return *dir;
}

namespace {
constexpr const char* kOutside = "路径指向数据目录之外";

// Compares whole path parts, not characters: /data/corvane2 is not within /data/corvane. A path
// counts as within itself.
bool within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return o == outer.end();
}
}  // namespace

Result<std::filesystem::path> confine_relative(std::string_view rel) {
    if (rel.find('\0') != std::string_view::npos) return fail("路径含有空字符");
    if (!rel.empty() && (rel.front() == '/' || rel.front() == '\\')) return fail(kOutside);
    if (rel.size() >= 2 && std::isalpha(static_cast<unsigned char>(rel[0])) && rel[1] == ':') return fail(kOutside);
    std::string path(rel);
    std::size_t start = 0;
    // The bound is inclusive so that an empty text or the part after a trailing separator gets a
    // round too; end is then the size and the next start passes it.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (std::string_view(path).substr(start, end - start) == "..") return fail(kOutside);
        start = end + 1;
    }
    // On POSIX a backslash is an ordinary name character, so without this step "a\b" would name
    // one file instead of b inside a.
    for (char& c : path)
        if (c == '\\') c = '/';
    return std::filesystem::path(path);
}

// Only empty and "." parts may occur: "./" splits into "." and "" and gives true, while "./a" and
// ".." give false.
bool names_data_dir(std::string_view relative) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = relative.find_first_of("/\\", start);
        auto part = relative.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!part.empty() && part != ".") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

Result<std::filesystem::path> path_in_data_dir(const std::filesystem::path& data_dir, std::string_view relative,
                                               LastPart last) {
    auto rel = confine_relative(relative);
    if (!rel) return rel.take_error();
    // Rebuilt from its parts: a trailing "/" would make the system resolve a link at the end.
    std::vector<std::filesystem::path> parts;
    auto joined = data_dir;
    for (const auto& part : *rel) {
        if (part.empty() || part == ".") continue;
        parts.push_back(part);
        joined /= part;
    }
    std::error_code ec;
    // The root is resolved too, because it may itself be reached through a link; comparing a
    // resolved target with an unresolved root would refuse valid paths.
    const auto real_root = std::filesystem::canonical(data_dir, ec);
    if (ec) return joined;  // no data directory yet: nothing below it exists either
    auto walked = data_dir;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        walked /= parts[i];
        const auto st = std::filesystem::symlink_status(walked, ec);
        if (ec || !std::filesystem::exists(st)) break;  // nothing further exists
        if (!std::filesystem::is_symlink(st)) continue;
        // Only a link in last place is exempt; links earlier on the way are still resolved and
        // checked.
        if (i + 1 == parts.size() && last == LastPart::Itself) break;
        const auto real = std::filesystem::canonical(walked, ec);
        // A link whose target cannot be resolved, such as a dangling one, is refused as well.
        if (ec || !within(real, real_root)) return fail(kOutside);
    }
    return joined;
}

}  // namespace corvane

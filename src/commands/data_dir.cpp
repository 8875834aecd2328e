/*
 * Finds the program's data directory and checks a caller's relative path purely as text, without
 * touching the disk. Both answer through Result, so a refusal carries its reason as a message.
 */
#include "commands/data_dir.hpp"

#include <cctype>

#include "platform/known_folders.hpp"

namespace corvane {

Result<std::filesystem::path> get_data_dir() {
    auto dir = platform::data_directory();
    if (!dir) return fail(kNoDataDir);
    return *dir;
}

Result<std::filesystem::path> confine_relative(std::string_view rel) {
    static constexpr const char* kOutside = "路径指向数据目录之外";
    if (rel.find('\0') != std::string_view::npos) return fail("路径含有空字符");
    if (!rel.empty() && (rel.front() == '/' || rel.front() == '\\')) return fail(kOutside);
    if (rel.size() >= 2 && std::isalpha(static_cast<unsigned char>(rel[0])) && rel[1] == ':') return fail(kOutside);
    std::string path(rel);
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        // Whole parts are compared, so "a/../b" is refused while "a..b" passes; the empty part
        // after a trailing separator is harmless.
        if (std::string_view(path).substr(start, end - start) == "..") return fail(kOutside);
        start = end + 1;
    }
    for (char& c : path)
        if (c == '\\') c = '/';
    return std::filesystem::path(path);
}

}  // namespace corvane

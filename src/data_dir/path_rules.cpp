/*
 * Checks ids and cleans display names before they become parts of a path. Ids are refused when
 * unfit, names are rewritten instead.
 */
#include "data_dir/path_rules.hpp"

namespace corvane {

namespace {
std::string replaced(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    return out;
}

bool is_name(std::string_view s) { return !s.empty() && s != "." && s != ".."; }
}  // namespace

Result<void> single_component(std::string_view id) {
    // The explicit length 3 keeps the NUL in the set; without it the literal would end before it.
    if (!is_name(id) || id.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return fail("标识不是单个路径部分");
    return {};
}

Result<void> component_path(std::string_view ids) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = ids.find('/', start);
        auto part = ids.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // The first bad part decides, so "a//b", "a/" and an empty text all fail on an empty part.
        if (auto ok = single_component(part); !ok) return ok;
        if (end == std::string_view::npos) return {};
        start = end + 1;
    }
}

std::string safe_file_name(std::string_view name, std::string_view fallback) {
    // "a/b" becomes "a_b" and is accepted.
    if (auto safe = replaced(name); is_name(safe)) return safe;
    if (auto safe = replaced(fallback); is_name(safe)) return safe;
    return "document";
}

}  // namespace corvane

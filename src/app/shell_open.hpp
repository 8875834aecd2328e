// Which addresses the shell's open command may hand to the desktop: web, mail and telephone addresses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr std::string_view kOpenPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

// nullopt when `path` matches the open pattern (\w being any Unicode word character), else the refusal
// "Scoped command argument at position 0 was found, but failed regex validation <pattern>".
std::optional<std::string> validate_open_path(std::string_view path);

}  // namespace corvane

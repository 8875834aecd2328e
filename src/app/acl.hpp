// The access check for every command request: which built-in commands the window "main" may call.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane::acl {

// nullopt when the call may proceed, else the refusal "Command {} not allowed by ACL".
// Built-in commands ("plugin:...") need a grant; the program's own commands pass only from a local origin.
std::optional<std::string> check(std::string_view command, std::string_view window_label,
                                 std::string_view webview_label, bool local_origin);

// The granted built-in command names, sorted.
std::span<const std::string_view> allowed_commands();

// Glob match with '*' and '?', as window-label patterns are written.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace corvane::acl

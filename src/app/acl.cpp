/*
 * Decides whether a command sent by a page may run, answering with nothing for yes or with the
 * refusal text for no. Commands without the "plugin:" prefix need only a local origin. Plugin
 * commands must also appear in a fixed table and come from a window whose label matches a pattern.
 * The table and patterns are compile-time constants, so a check changes no state and a new grant
 * means editing the table.
 */
#include "app/acl.hpp"

#include <algorithm>
#include <array>

namespace corvane::acl {

namespace {
// Every grant is the same: local pages only, window pattern "main", no web-view pattern, no scope.
constexpr std::array<std::string_view, 1> kWindowPatterns{"main"};

// Built and sorted at compile time, so the names can be grouped by plugin here. The array size
// must follow the list: one name too many does not compile, and one too few leaves an empty entry.
constexpr auto kAllowed = [] {
    std::array<std::string_view, 95> names{
        // app: its default set
        "plugin:app|framework_version",
        "plugin:app|bundle_type",
        "plugin:app|identifier",
        "plugin:app|name",
        "plugin:app|register_listener",
        "plugin:app|remove_listener",
        "plugin:app|version",
        // event
        "plugin:event|emit",
        "plugin:event|emit_to",
        "plugin:event|listen",
        "plugin:event|unlisten",
        // image
        "plugin:image|from_bytes",
        "plugin:image|from_path",
        "plugin:image|new",
        "plugin:image|rgba",
        "plugin:image|size",
        // menu
        "plugin:menu|append",
        "plugin:menu|create_default",
        "plugin:menu|get",
        "plugin:menu|insert",
        "plugin:menu|is_checked",
        "plugin:menu|is_enabled",
        "plugin:menu|items",
        "plugin:menu|new",
        "plugin:menu|popup",
        "plugin:menu|prepend",
        "plugin:menu|remove",
        "plugin:menu|remove_at",
        "plugin:menu|set_accelerator",
        "plugin:menu|set_as_app_menu",
        "plugin:menu|set_as_help_menu_for_nsapp",
        "plugin:menu|set_as_window_menu",
        "plugin:menu|set_as_windows_menu_for_nsapp",
        "plugin:menu|set_checked",
        "plugin:menu|set_enabled",
        "plugin:menu|set_icon",
        "plugin:menu|set_text",
        "plugin:menu|text",
        // path
        "plugin:path|basename",
        "plugin:path|dirname",
        "plugin:path|extname",
        "plugin:path|is_absolute",
        "plugin:path|join",
        "plugin:path|normalize",
        "plugin:path|resolve",
        "plugin:path|resolve_directory",
        // resources
        "plugin:resources|close",
        // shell: open only
        "plugin:shell|open",
        // tray
        "plugin:tray|get_by_id",
        "plugin:tray|new",
        "plugin:tray|remove_by_id",
        "plugin:tray|set_icon",
        "plugin:tray|set_icon_as_template",
        "plugin:tray|set_menu",
        "plugin:tray|set_show_menu_on_left_click",
        "plugin:tray|set_temp_dir_path",
        "plugin:tray|set_title",
        "plugin:tray|set_tooltip",
        "plugin:tray|set_visible",
        // webview: default set plus create_webview_window
        "plugin:webview|create_webview_window",
        "plugin:webview|get_all_webviews",
        "plugin:webview|internal_toggle_devtools",
        "plugin:webview|webview_position",
        "plugin:webview|webview_size",
        // window: default set (queries) plus the five granted singly
        "plugin:window|available_monitors",
        "plugin:window|close",
        "plugin:window|current_monitor",
        "plugin:window|cursor_position",
        "plugin:window|get_all_windows",
        "plugin:window|inner_position",
        "plugin:window|inner_size",
        "plugin:window|internal_toggle_maximize",
        "plugin:window|is_always_on_top",
        "plugin:window|is_closable",
        "plugin:window|is_decorated",
        "plugin:window|is_enabled",
        "plugin:window|is_focused",
        "plugin:window|is_fullscreen",
        "plugin:window|is_maximizable",
        "plugin:window|is_maximized",
        "plugin:window|is_minimizable",
        "plugin:window|is_minimized",
        "plugin:window|is_resizable",
        "plugin:window|is_visible",
        "plugin:window|minimize",
        "plugin:window|monitor_from_point",
        "plugin:window|outer_position",
        "plugin:window|outer_size",
        "plugin:window|primary_monitor",
        "plugin:window|scale_factor",
        "plugin:window|set_focus",
        "plugin:window|theme",
        "plugin:window|title",
        "plugin:window|toggle_maximize",
        "plugin:window|unminimize",
    };
    // check() uses a binary search, which would miss names in an unsorted table.
    std::sort(names.begin(), names.end());
    return names;
}();
// Sorting puts equal names side by side, so comparing neighbours is enough to stop the build on a
// repeated name.
static_assert(std::adjacent_find(kAllowed.begin(), kAllowed.end()) == kAllowed.end(), "duplicate grant");

// The wording is the same whatever the reason, so the caller cannot tell a remote origin from a
// missing grant or a wrong window.
std::string refusal(std::string_view command) { return "Command " + std::string(command) + " not allowed by ACL"; }
}  // namespace

// Matches the whole text, not a part of it, in one loop without recursion. For "m*n" against
// "main", the star first takes nothing, then "a", then "ai", after which "n" meets "n" and both
// ends are reached.
bool glob_match(std::string_view p, std::string_view t) {
    std::size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == t[ti])) {
            ++pi;
            ++ti;
        } else if (pi < p.size() && p[pi] == '*') {
            // Notes where the star stands and where in the text it began, and first lets it take
            // no characters.
            star = pi++;
            mark = ti;
        } else if (star != std::string_view::npos) {
            // On a mismatch the latest star takes one more character and the rest of the pattern
            // is tried again from there. Earlier stars need no retry, since the latest one can
            // absorb whatever they would have taken.
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    // Only stars may be left over once the text ends: "main" against "mai" stops with "n"
    // unmatched and fails.
    return pi == p.size();
}

// The span points into the constant table, so it stays valid for the whole run; the names come in
// sorted order, not grouped as written above.
std::span<const std::string_view> allowed_commands() { return kAllowed; }

// An empty optional means allowed; a string is the refusal to pass on.
std::optional<std::string> check(std::string_view command, std::string_view window_label,
                                 std::string_view webview_label, bool local_origin) {
    (void)webview_label;  // no grant names a web-view pattern
    // The program's own commands are not listed in the table, so the origin alone decides and the
    // window label is not looked at.
    if (!command.starts_with("plugin:")) {
        if (local_origin) return std::nullopt;
        return refusal(command);
    }
    if (!local_origin) return refusal(command);
    // The full name must match exactly: "plugin:shell|open" passes, while any other shell command
    // is refused.
    if (!std::binary_search(kAllowed.begin(), kAllowed.end(), command)) return refusal(command);
    // The single pattern holds no wildcard, so just the label "main" gets through; a label such as
    // "main2" falls to the refusal below.
    for (auto pattern : kWindowPatterns)
        if (glob_match(pattern, window_label)) return std::nullopt;
    return refusal(command);
}

}  // namespace corvane::acl

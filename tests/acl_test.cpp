// The access table: what the window "main" may call, and how a refusal reads.
#include <gtest/gtest.h>

#include "app/acl.hpp"

namespace corvane::acl {
namespace {

// Pins the access table from three sides: its size per plugin, the verdict on single commands, and
// the pattern matcher. The decisions run through check, which yields no value for an allowed
// command and the refusal text for a denied one. Adding or dropping a grant therefore needs a
// change to the counts here, and to the decision cases where they name that command. The tests
// share no state and can run in any order.
TEST(Acl, TableHoldsNinetyFiveGrants) {
    auto names = allowed_commands();
    EXPECT_EQ(names.size(), 95u);
    std::map<std::string, int> per_plugin;
    // The key is the part before the bar, so "plugin:window|close" counts under "plugin:window". A
    // name without a bar would count under its whole text, since find then gives npos.
    for (auto n : names) per_plugin[std::string(n.substr(0, n.find('|')))]++;
    // Comparing whole maps also catches a grant that moves from one plugin to another while the
    // total stays 95.
    EXPECT_EQ(per_plugin, (std::map<std::string, int>{{"plugin:app", 7},
                                                      {"plugin:event", 4},
                                                      {"plugin:image", 5},
                                                      {"plugin:menu", 22},
                                                      {"plugin:path", 8},
                                                      {"plugin:resources", 1},
                                                      {"plugin:shell", 1},
                                                      {"plugin:tray", 11},
                                                      {"plugin:webview", 5},
                                                      {"plugin:window", 31}}));
}

TEST(Acl, Decisions) {
    struct Case {
        const char* command;
        const char* window;
        bool local;
        bool allowed;
    };
    // Command names match with their case: "minimize" passes and "Minimize" does not. Of the shell
    // commands tried here only "open" passes.
    for (const Case& c : std::initializer_list<Case>{
             {"plugin:window|minimize", "main", true, true},
             {"plugin:window|toggle_maximize", "main", true, true},
             {"plugin:window|close", "main", true, true},
             {"plugin:event|listen", "main", true, true},
             {"plugin:event|unlisten", "main", true, true},
             {"plugin:shell|open", "main", true, true},
             {"plugin:app|version", "main", true, true},
             {"plugin:webview|create_webview_window", "main", true, true},
             {"plugin:window|start_dragging", "main", true, false},
             {"plugin:window|start_resize_dragging", "main", true, false},
             {"plugin:window|maximize", "main", true, false},
             {"plugin:window|set_size", "main", true, false},
             {"plugin:window|unmaximize", "main", true, false},
             {"plugin:shell|execute", "main", true, false},
             {"plugin:shell|spawn", "main", true, false},
             {"plugin:shell|kill", "main", true, false},
             {"plugin:shell|stdin_write", "main", true, false},
             {"plugin:app|app_hide", "main", true, false},
             {"plugin:webview|set_webview_zoom", "main", true, false},
             {"plugin:window|Minimize", "main", true, false},
             {"plugin:window|minimize", "other", true, false},  // only the window "main"
             {"plugin:window|minimize", "Main", true, false},
             {"plugin:window|minimize", "main", false, false},  // remote page
             {"save_data", "main", true, true},                 // own commands: no grant needed
             {"no_such_command", "main", true, true},           // the dispatcher answers "not found"
             {"save_data", "main", false, false},
         }) {
        // One label serves as both the window and the web view, the second and third arguments of
        // check.
        auto refusal = check(c.command, c.window, c.window, c.local);
        EXPECT_EQ(!refusal.has_value(), c.allowed) << c.command << " " << c.window << " " << c.local;
        if (refusal) {
            // The wording is the same whether the command, the window or the remote page caused
            // the refusal.
            EXPECT_EQ(*refusal, std::string("Command ") + c.command + " not allowed by ACL");
        }
    }
}

TEST(Acl, GlobPatterns) {
    EXPECT_TRUE(glob_match("main", "main"));
    EXPECT_FALSE(glob_match("main", "main2"));
    EXPECT_TRUE(glob_match("ma*", "main"));
    EXPECT_TRUE(glob_match("m?in", "main"));
    // A star also matches nothing, while a question mark needs one character, so the empty label
    // separates the two.
    EXPECT_TRUE(glob_match("*", ""));
    EXPECT_FALSE(glob_match("?", ""));
}

}  // namespace
}  // namespace corvane::acl

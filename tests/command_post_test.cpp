// The decisions of the scheme route that takes a command's large text argument as a request body.
#include <gtest/gtest.h>

#include "app/acl.hpp"
#include "platform/command_post.hpp"

namespace corvane::platform {
namespace {

using namespace std::string_literals;

// Exercises decide_command_post without a web view: a test fills a CommandPost, passes it with
// kPolicy and reads either a refusal text or the arguments for the command. own_post builds a
// request that passes the origin, token and view checks, so a test changes just what it is about.
// kAcl puts the real access table behind the policy, so the window label and the command are
// judged by the same rules as elsewhere.
const AccessCheck kAcl = [](std::string_view command, std::string_view window, std::string_view webview, bool local) {
    return acl::check(command, window, webview, local);
};
// The labels must name a window that the access table admits; with another one, even the requests
// from own_post would be refused.
const PostPolicy kPolicy{"corvane://localhost", "tok-123", kAcl, "main", "main"};

// The default arguments are percent-encoded JSON: %2F is the slash and %E4%B8%AD the three UTF-8
// bytes of 中. The origin is not set here, so tests about it set their own.
CommandPost own_post(std::string command, std::string body,
                     std::string args = "%7B%22key%22%3A%22a%2F%E4%B8%AD%22%7D") {
    CommandPost post;
    post.command = std::move(command);
    post.from_own_view = true;
    post.token = "tok-123";
    post.args = std::move(args);  // {"key":"a/中"}
    post.body = std::move(body);
    // Reads post.body and not the parameter, which has already been moved from.
    post.body_is_text = command_body_is_text(post.body);
    return post;
}

TEST(CommandPost, OwnPageGetsItsArgumentsWithTheBodyAsTheTextArgument) {
    std::string body = "中文\0末尾"s;
    // The zero byte inside the body must survive; the s suffix on the literal keeps the text
    // beyond it.
    auto decision = decide_command_post(own_post("save_data", body), kPolicy);
    ASSERT_FALSE(decision.refusal) << *decision.refusal;
    EXPECT_EQ(decision.args, (json{{"key", "a/中"}, {"value", body}}));

    // No header: no other arguments, so the command's own missing-key text follows from dispatch.
    auto bare = decide_command_post(own_post("save_data", "x", ""), kPolicy);
    ASSERT_FALSE(bare.refusal);
    EXPECT_EQ(bare.args, (json{{"value", "x"}}));

    // An Origin header naming our own page is as good as none.
    auto post = own_post("save_data", "x");
    post.origin = "corvane://localhost";
    EXPECT_FALSE(decide_command_post(post, kPolicy).refusal);
}

// A command whose answer may be large comes without a body: every argument is in the header.
TEST(CommandPost, AnAnswerCommandTakesItsArgumentsFromTheHeaderAlone) {
    auto decision =
        decide_command_post(own_post("read_local_file", "", "%7B%22path%22%3A%22%2Fa%2F%E4%B8%AD%22%7D"), kPolicy);
    ASSERT_FALSE(decision.refusal) << *decision.refusal;
    EXPECT_EQ(decision.args, (json{{"path", "/a/中"}}));
    auto foreign = own_post("read_local_file", "");
    foreign.origin = "https://example.com";
    // An empty body does not exempt a request from the origin check.
    EXPECT_EQ(decide_command_post(foreign, kPolicy).refusal, "Command read_local_file not allowed by ACL");
}

TEST(CommandPost, RefusesWhatTheScriptChannelWouldNotRunAndOtherCommands) {
    const std::string not_allowed = "Command save_data not allowed by ACL";
    struct Case {
        const char* what;
        CommandPost post;
        std::string refusal;
    };
    // Each call starts from a fresh acceptable request and returns its own copy, so no change
    // leaks into another row.
    auto with = [](auto change) {
        auto post = own_post("save_data", "x");
        change(post);
        return post;
    };
    // The access table grants "plugin:window|close" to "main", yet this route answers "not found"
    // for it. "%7Bkey" decodes to "{key", which does not parse, and "%5B1%5D" to "[1]", which is
    // valid JSON but no object. The bytes ED A0 80 would encode U+D800, a surrogate, which UTF-8
    // forbids.
    for (const Case& c : std::initializer_list<Case>{
             {"foreign origin", with([](CommandPost& p) { p.origin = "https://example.com"; }), not_allowed},
             {"null origin", with([](CommandPost& p) { p.origin = "null"; }), not_allowed},
             {"no token", with([](CommandPost& p) { p.token.clear(); }), not_allowed},
             {"wrong token", with([](CommandPost& p) { p.token = "tok-124"; }), not_allowed},
             {"another view or page", with([](CommandPost& p) { p.from_own_view = false; }), not_allowed},
             {"command without a body argument", own_post("load_data", "x"), "Command load_data not found"},
             {"unknown command", own_post("no_such", "x"), "Command no_such not found"},
             {"built-in command", own_post("plugin:window|close", "x"), "Command plugin:window|close not found"},
             {"arguments not JSON", own_post("save_data", "x", "%7Bkey"), "malformed message"},
             {"arguments not an object", own_post("save_data", "x", "%5B1%5D"), "malformed message"},
             {"broken percent escape", own_post("save_data", "x", "%ZZ"), "malformed message"},
             {"body not UTF-8", own_post("save_data", "ok\xff"),
              "invalid args `value` for command `save_data`: stream did not contain valid UTF-8"},
             {"body with a surrogate", own_post("save_data", "\xed\xa0\x80"),
              "invalid args `value` for command `save_data`: stream did not contain valid UTF-8"},
         }) {
        auto decision = decide_command_post(c.post, kPolicy);
        // ASSERT ends the test when a refusal is absent, because the next line dereferences it.
        ASSERT_TRUE(decision.refusal) << c.what;
        EXPECT_EQ(*decision.refusal, c.refusal) << c.what;
    }
}

}  // namespace
}  // namespace corvane::platform

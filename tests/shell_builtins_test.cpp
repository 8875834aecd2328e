// The framework commands the page uses (window, event, app, shell) and the page's injected script text.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/internals_script.hpp"
#include "platform/builtin_commands.hpp"

namespace corvane::platform {
namespace {

// Logs each call as text, in order, so a test can compare the whole sequence. A drag carries its
// click count, so two clicks give "drag 2".
struct FakeWindow final : WindowControls {
    std::vector<std::string> calls;
    void minimize() override { calls.push_back("minimize"); }
    void toggle_maximize() override { calls.push_back("toggle_maximize"); }
    void close() override { calls.push_back("close"); }
    void drag_region_pressed(int clicks) override { calls.push_back("drag " + std::to_string(clicks)); }
};

// Counts resolve and reject together, which lets run() catch a command that answers twice or not
// at all. The optionals keep "no answer" apart from an answer of JSON null.
struct Answer final : Reply {
    std::optional<json> resolved, rejected;
    int answers = 0;
    // Assignment binds tighter than the comma, so the value is stored first and the count raised
    // after it.
    void resolve(const json& v) override { resolved = v, ++answers; }
    void reject(const json& e) override { rejected = e, ++answers; }
};

// Members are built in declaration order, so window, listeners and opened_checks must stay above
// builtins, which is constructed from them. GoogleTest makes a new fixture for each test, so no
// calls or subscriptions carry over.
struct Builtins : ::testing::Test {
    FakeWindow window;
    EventListeners listeners;
    std::vector<std::string> opened_checks;
    // The callback records the address and refuses it. The string it returns is the refusal that
    // the open command rejects with.
    BuiltinCommands builtins{window, listeners, AppIdentity{"Corvane", "1.0.0", "com.corvane.app"},
                             [this](std::string_view address) -> std::optional<std::string> {
                                 opened_checks.emplace_back(address);
                                 return "refused " + std::string(address);
                             }};

    // The answer is checked as soon as handle returns, so these commands must reply before
    // returning. A command that replied later would fail here with a count of 0.
    std::shared_ptr<Answer> run(std::string_view command, const json& args = json::object()) {
        auto answer = std::make_shared<Answer>();
        builtins.handle(command, args, answer);
        EXPECT_EQ(answer->answers, 1) << command;
        return answer;
    }
};

TEST_F(Builtins, WindowControlsActAndAnswerNull) {
    for (const char* cmd : {"minimize", "toggle_maximize", "close"}) {
        auto a = run(std::string("plugin:window|") + cmd, {{"label", "main"}});
        // An empty optional does not equal json(nullptr), so this fails if the command rejected
        // instead of resolving with null.
        EXPECT_EQ(a->resolved, json(nullptr));
    }
    EXPECT_EQ(window.calls, (std::vector<std::string>{"minimize", "toggle_maximize", "close"}));
}

TEST_F(Builtins, AppIdentity) {
    EXPECT_EQ(run("plugin:app|name")->resolved, json("Corvane"));
    EXPECT_EQ(run("plugin:app|version")->resolved, json("1.0.0"));
    EXPECT_EQ(run("plugin:app|identifier")->resolved, json("com.corvane.app"));
}

TEST_F(Builtins, GrantedButAbsentCommandsAreNotFoundByTheirShortName) {
    for (const char* full :
         {"plugin:app|bundle_type", "plugin:path|join", "plugin:window|is_maximized", "plugin:event|emit"}) {
        // Keeps the text after the bar: "plugin:path|join" becomes "join", and the expected
        // rejection is "Command join not found".
        const std::string short_name = std::string(full).substr(std::string(full).find('|') + 1);
        EXPECT_EQ(run(full)->rejected, json("Command " + short_name + " not found"));
    }
    // One of the names belongs to the window plugin, so this confirms that a command not found
    // never reaches the window.
    EXPECT_TRUE(window.calls.empty());
}

TEST_F(Builtins, ListenAndUnlisten) {
    auto first =
        run("plugin:event|listen", {{"event", "mission-trigger"}, {"target", {{"kind", "Any"}}}, {"handler", 7}});
    // No target is given here, so that argument is optional. The same event may have several
    // subscriptions, each with its own id.
    auto second = run("plugin:event|listen", {{"event", "mission-trigger"}, {"handler", 8}});
    ASSERT_TRUE(first->resolved && second->resolved);
    const auto id1 = first->resolved->get<std::uint32_t>(), id2 = second->resolved->get<std::uint32_t>();
    EXPECT_NE(id1, id2);
    // Each target pairs the subscription id with the page's handler number, in the order they
    // subscribed.
    EXPECT_EQ(listeners.targets("mission-trigger"), (std::vector<EventListeners::Target>{{id1, 7u}, {id2, 8u}}));

    // Removal goes by event name and id together, and the other subscription to the same event
    // stays.
    EXPECT_EQ(run("plugin:event|unlisten", {{"event", "mission-trigger"}, {"eventId", id1}})->resolved, json(nullptr));
    EXPECT_EQ(listeners.targets("mission-trigger"), (std::vector<EventListeners::Target>{{id2, 8u}}));
    // Unknown subscriptions are nothing to remove.
    EXPECT_EQ(run("plugin:event|unlisten", {{"event", "other"}, {"eventId", 99}})->resolved, json(nullptr));
}

TEST_F(Builtins, ListenArgumentsAreChecked) {
    struct Case {
        json args;
        const char* error;
    };
    // The event is checked before the handler: the empty object lacks both, yet the error names
    // only event. The cases then cover a wrong type, a space in the name, a missing handler, and
    // -1, which does not fit an unsigned 32-bit number.
    for (const Case& c : std::initializer_list<Case>{
             {json::object(), "invalid args `event` for command `listen`: command listen missing required key event"},
             {{{"event", 5}, {"handler", 1}},
              "invalid args `event` for command `listen`: invalid type: integer `5`, expected a string"},
             {{{"event", "a b"}, {"handler", 1}},
              "invalid args `event` for command `listen`: Event name must include only alphanumeric characters, "
              "`-`, `/`, `:` and `_`."},
             {{{"event", "x"}},
              "invalid args `handler` for command `listen`: command listen missing required key handler"},
             {{{"event", "x"}, {"handler", -1}},
              "invalid args `handler` for command `listen`: invalid type: integer `-1`, expected u32"},
         }) {
        EXPECT_EQ(run("plugin:event|listen", c.args)->rejected, json(c.error)) << c.args.dump();
    }
    // The event "x" was valid in the last two cases, so this shows that a bad handler leaves no
    // subscription behind.
    EXPECT_TRUE(listeners.targets("x").empty());
}

TEST_F(Builtins, ShellOpenRefusesWhatTheCheckRefuses) {
    // The callback's text becomes the rejection as it stands, with nothing wrapped around it.
    EXPECT_EQ(run("plugin:shell|open", {{"path", "file:///etc/passwd"}})->rejected, json("refused file:///etc/passwd"));
    EXPECT_EQ(opened_checks, std::vector<std::string>{"file:///etc/passwd"});
    // A missing path is reported in the same form as the listen argument errors, not in the
    // callback's words.
    EXPECT_EQ(run("plugin:shell|open", json::object())->rejected,
              json("invalid args `path` for command `open`: command open missing required key path"));
}

TEST(InternalsScript, TakesOnlyPlainIdentifiers) {
    // Both arguments land inside single-quoted JavaScript strings, so a quote in either could end
    // the string early and change the script.
    const std::string script = internals_script("corvane", "00ff11aa");
    EXPECT_NE(script.find("handlers['corvane']"), std::string::npos);
    EXPECT_NE(script.find("var TOKEN = '00ff11aa';"), std::string::npos);
    // Neither argument contains an '@', so one found here would have come from the script text
    // itself.
    EXPECT_EQ(script.find('@'), std::string::npos);
    // Each argument is checked in its own right: first a quote in the token, then one in the name.
    // Both throw, and no script is returned.
    EXPECT_THROW(internals_script("corvane", "x'; alert(1); '"), std::invalid_argument);
    EXPECT_THROW(internals_script("a\"b", "00"), std::invalid_argument);
}

}  // namespace
}  // namespace corvane::platform

// The command envelope: name matching, argument texts, answers exactly once, faults as rejections.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/dispatch.hpp"
#include "commands/storage/secret_key_ring.hpp"
#include "core/args.hpp"
#include "test_support.hpp"

namespace corvane {
namespace {

using test::Answer;
using test::WaitReply;

// Sends commands through dispatch_command as a caller would and inspects what arrives at the reply
// object. Two helpers carry this: send() returns at once with the reply, for tests that count
// answers or keep several calls open, and call() builds on it and waits. Results are checked from
// both ends, as the answer's JSON value and as files present or absent under the XDG data folder.
// The last tests skip dispatch and check the argument reader and the command table on their own.
struct Dispatched {
    bool known;
    std::shared_ptr<WaitReply> reply;
};

// The reply is shared between the invocation and the returned value, so it outlives this call even
// when the command answers later from elsewhere.
Dispatched send(std::string name, json args, AppHandle app = {}) {
    auto reply = std::make_shared<WaitReply>();
    bool known = dispatch_command(Invocation{std::move(name), std::move(args), reply, std::move(app)});
    return {known, reply};
}

// For commands that must exist and answer. A missing answer is recorded as a failure and replaced
// by a default Answer, so the test continues without reading an empty optional.
Answer call(std::string name, json args, AppHandle app = {}) {
    auto d = send(std::move(name), std::move(args), std::move(app));
    EXPECT_TRUE(d.known);
    auto a = d.reply->wait();
    EXPECT_TRUE(a.has_value()) << "no answer";
    return a.value_or(Answer{});
}

class DispatchTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one gets its own ScopedXdg. The
    // checks that the data folder does not exist count on nothing having been written there
    // before.
    test::ScopedXdg xdg;
};

TEST_F(DispatchTest, ArgumentRejectionTexts) {
    struct Case {
        const char* command;
        json args;
        const char* expected;
    };
    // Arguments are read in order and the first bad one decides the text: with no arguments at
    // all, save_data complains about key and not value. Both kinds of fault share one prefix
    // naming the argument and the command, then differ: a missing key names the command again, a
    // wrong type names what was found.
    const std::vector<Case> cases = {
        {"save_data",
         {{"key", "k"}},
         "invalid args `value` for command `save_data`: command save_data missing required key value"},
        {"save_data", json::object(),
         "invalid args `key` for command `save_data`: command save_data missing required key key"},
        {"load_data",
         {{"key", 5}},
         "invalid args `key` for command `load_data`: invalid type: integer `5`, expected a string"},
        {"load_data",
         {{"key", -3}},
         "invalid args `key` for command `load_data`: invalid type: integer `-3`, expected a string"},
        {"load_data",
         {{"key", 1.5}},
         "invalid args `key` for command `load_data`: invalid type: floating point `1.5`, expected a string"},
        {"load_data",
         {{"key", nullptr}},
         "invalid args `key` for command `load_data`: invalid type: null, expected a string"},
        {"load_data",
         {{"key", true}},
         "invalid args `key` for command `load_data`: invalid type: boolean `true`, expected a string"},
        {"load_data",
         {{"key", json::array()}},
         "invalid args `key` for command `load_data`: invalid type: sequence, expected a string"},
        {"load_data",
         {{"key", json::object()}},
         "invalid args `key` for command `load_data`: invalid type: map, expected a string"},
        // A value that is not an object has no keys.
        {"load_data", json::array({"k"}),
         "invalid args `key` for command `load_data`: command load_data missing required key key"},
        {"load_data", "k", "invalid args `key` for command `load_data`: command load_data missing required key key"},
        {"load_data", nullptr,
         "invalid args `key` for command `load_data`: command load_data missing required key key"},
        // Keys are taken as written: snake_case is not the camelCase key.
        {"delete_folder",
         {{"folder_path", "x"}},
         "invalid args `folderPath` for command `delete_folder`: command delete_folder missing required key "
         "folderPath"},
        {"list_directory",
         {{"Path", "/"}},
         "invalid args `path` for command `list_directory`: command list_directory missing required key path"},
        {"protect_secret",
         {{"value", 7}},
         "invalid args `value` for command `protect_secret`: invalid type: integer `7`, expected a string"},
    };
    for (const auto& c : cases) {
        auto a = call(c.command, c.args);
        EXPECT_FALSE(a.ok) << c.command << " " << c.args.dump();
        // The rejection is a plain JSON string, compared whole, so any change of wording breaks
        // this test.
        EXPECT_EQ(a.value, json(c.expected)) << c.args.dump();
    }
    // The failed save wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(xdg.data_dir()));
}

TEST_F(DispatchTest, NamesMatchExactlyAndUnknownNamesAreNotAnswered) {
    for (const char* name :
         {"Save_data", "save_data ", " save_data", "save", "save_data2", "", "plugin:window|close", "create_folders"}) {
        // These arguments would satisfy save_data, so a match that ignored case or blanks would
        // create the data folder and be caught below.
        auto d = send(name, {{"key", "k"}, {"value", "v"}});
        EXPECT_FALSE(d.known) << name;
        // An unknown name leaves the reply untouched; only the false return value tells the
        // caller, who can still answer it.
        EXPECT_EQ(d.reply->count(), 0) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(xdg.data_dir()));
}

TEST_F(DispatchTest, AnswersExactlyOnceAndIgnoresUnknownKeys) {
    auto saved = call("save_data", {{"key", "a/b"}, {"value", "v1"}, {"extra", 1}, {"value_2", 5}});
    EXPECT_TRUE(saved.ok);
    // A successful save answers with null, not with the stored value.
    EXPECT_EQ(saved.value, json(nullptr));
    auto loaded = call("load_data", {{"key", "a/b"}});
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.value, json("v1"));
    EXPECT_EQ(loaded.answers, 1);
    // Commands without arguments ignore whatever they are sent.
    auto keys = call("get_all_keys", json::array({1, 2}));
    EXPECT_TRUE(keys.ok);
    // The listing shows stored names: the key "a/b" was saved with ".json" added, and its slash is
    // kept.
    EXPECT_EQ(keys.value, json::array({"a/b.json"}));
}

TEST_F(DispatchTest, HandlerErrorTextIsTheRejectionUnchanged) {
    // The key "bad.txt" reads the file of that very name, without ".json" added. Its first byte,
    // FF, already makes it invalid UTF-8.
    test::write_file(xdg.data_dir() / "bad.txt", "\xff\xfe\x00");
    auto a = call("load_data", {{"key", "bad.txt"}});
    EXPECT_FALSE(a.ok);
    // The handler's text arrives alone; the "invalid args" prefix belongs to argument faults.
    EXPECT_EQ(a.value, json("读取文件失败: stream did not contain valid UTF-8"));
}

TEST_F(DispatchTest, LocalDataPathIsAnsweredBeforeDispatchReturns) {
    auto d = send("get_local_data_path", json::object());
    ASSERT_TRUE(d.known);
    // Counted before any wait, so it is 1 only if the command answered inside dispatch_command
    // itself.
    EXPECT_EQ(d.reply->count(), 1);
    auto a = d.reply->wait();
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->ok);
    // The answer is the data home, not the data_dir() that the stored values live in.
    EXPECT_EQ(a->value, json(xdg.data_home().string()));
}

// Throws from load() instead of returning a lookup result, to reach the path where a command fails
// without an error value of its own.
class ThrowingStore final : public platform::SecretKeyStore {
public:
    platform::KeyLookup load() override { throw std::runtime_error("store exploded"); }
    std::optional<std::string> create(const std::vector<unsigned char>&) override { return std::nullopt; }
    std::string describe() const override { return "throwing"; }
};

TEST_F(DispatchTest, ExceptionInHandlerBecomesRejection) {
    auto state = std::make_shared<ManagedState>();
    // The key ring is put into the managed state, and the app handle carries that state to the
    // command. This makes protect_secret meet the throwing store.
    state->manage(std::make_shared<SecretKeyRing>(std::make_unique<ThrowingStore>(), nullptr));
    AppHandle app(state, nullptr);
    auto a = call("protect_secret", {{"value", "sk-123"}}, app);
    EXPECT_FALSE(a.ok);
    ASSERT_TRUE(a.value.is_string());
    EXPECT_NE(a.value.get<std::string>().find("store exploded"), std::string::npos);
    // The exception's text may reach the caller, but the secret that was passed in must not be
    // repeated in it.
    EXPECT_EQ(a.value.get<std::string>().find("sk-123"), std::string::npos);
    // The process and other calls go on.
    EXPECT_TRUE(call("get_all_keys", json::object()).ok);
}

TEST_F(DispatchTest, ManyCallsInFlightEachGetTheirOwnAnswer) {
    std::vector<std::pair<std::string, std::shared_ptr<WaitReply>>> pending;
    for (int i = 0; i < 50; ++i) {
        std::string key = "k" + std::to_string(i);
        // Nothing waits here, so up to 50 saves can be open together; each reply is kept beside
        // its key.
        pending.emplace_back(key, send("save_data", {{"key", key}, {"value", key + "-value"}}).reply);
    }
    // Every save must be answered before the loads begin, since a load sent earlier could run
    // before its value is written.
    for (auto& [key, reply] : pending) ASSERT_TRUE(reply->wait().value_or(Answer{}).ok) << key;
    for (int i = 0; i < 50; ++i) {
        std::string key = "k" + std::to_string(i);
        // The value is derived from the key, so k7 must give "k7-value" and an answer delivered to
        // the wrong call shows up.
        EXPECT_EQ(call("load_data", {{"key", key}}).value, json(key + "-value"));
    }
}

TEST(Args, OptionalAndNumberKinds) {
    json args = {
        {"a", nullptr}, {"b", 5}, {"n0", 0}, {"neg", -1}, {"frac", 1.5}, {"s", "x"}, {"big", 18446744073709551615ull}};
    Args take("create_mission", args);
    // Two layers are unwrapped: the outer result says whether the argument was acceptable, the
    // inner optional whether there was one. Null and a missing key both succeed with an empty
    // optional.
    EXPECT_FALSE(take.optional_text("a")->has_value());
    EXPECT_FALSE(take.optional_text("missing")->has_value());
    EXPECT_EQ(take.optional_text("b").error(),
              "invalid args `b` for command `create_mission`: invalid type: integer `5`, expected a string");
    // Zero is a present value and must not be taken for a missing one.
    EXPECT_EQ(**take.optional_whole_number("n0"), 0u);
    // The largest unsigned 64-bit number, 2^64 - 1, which would not survive a detour through a
    // signed integer or a double.
    EXPECT_EQ(**take.optional_whole_number("big"), 18446744073709551615ull);
    EXPECT_FALSE(take.optional_whole_number("missing")->has_value());
    // An integer below zero has the right type but a value out of range, hence "invalid value"; a
    // fraction or a text is "invalid type".
    EXPECT_EQ(take.optional_whole_number("neg").error(),
              "invalid args `neg` for command `create_mission`: invalid value: integer `-1`, expected u64");
    EXPECT_EQ(take.optional_whole_number("frac").error(),
              "invalid args `frac` for command `create_mission`: invalid type: floating point `1.5`, expected u64");
    EXPECT_EQ(take.optional_whole_number("s").error(),
              "invalid args `s` for command `create_mission`: invalid type: string \"x\", expected u64");
}

TEST(Args, ListMapAndJsonKinds) {
    // The JSON library reads a braced list as an object only when every element is a pair starting
    // with a string. So {"a", "b"} becomes an array and {{"K", "v"}} an object.
    json args = {{"list", {"a", "b"}},   {"badlist", {"a", 5}}, {"map", {{"K", "v"}}},
                 {"badmap", {{"K", 1}}}, {"j", nullptr},        {"notlist", "a"}};
    Args take("spawn_mcp_process", args);
    EXPECT_EQ(*take.text_list("list"), (std::vector<std::string>{"a", "b"}));
    // The error names the argument and the type of the offending element, but not its position.
    EXPECT_EQ(take.text_list("badlist").error(),
              "invalid args `badlist` for command `spawn_mcp_process`: invalid type: integer `5`, expected a string");
    EXPECT_EQ(
        take.text_list("notlist").error(),
        "invalid args `notlist` for command `spawn_mcp_process`: invalid type: string \"a\", expected a sequence");
    EXPECT_EQ(take.text_map("map")->at("K"), "v");
    EXPECT_EQ(take.text_map("badmap").error(),
              "invalid args `badmap` for command `spawn_mcp_process`: invalid type: integer `1`, expected a string");
    // Null counts as a value here and only a missing key is an error, unlike optional_text(),
    // which treats the two alike.
    EXPECT_TRUE(take.json_value("j")->is_null());
    EXPECT_EQ(
        take.json_value("none").error(),
        "invalid args `none` for command `spawn_mcp_process`: command spawn_mcp_process missing required key none");
    EXPECT_EQ(
        take.text_list("none").error(),
        "invalid args `none` for command `spawn_mcp_process`: command spawn_mcp_process missing required key none");
}

TEST(CommandTable, HoldsTheBuiltCommandsSorted) {
    auto names = command_names();
    // The binary searches below give meaningful results only on sorted names, so the order is
    // checked first. Further commands in the table do not fail this test.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    for (const char* name :
         {"save_data", "load_data", "delete_data", "get_all_keys", "clear_all_data", "protect_secret",
          "unprotect_secret", "delete_folder", "list_directory", "get_local_data_path", "open_document_dialog"})
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), std::string_view(name))) << name;
}

}  // namespace
}  // namespace corvane

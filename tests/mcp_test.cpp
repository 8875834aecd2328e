// The MCP process host: request lines, output framing, and real child processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "commands/mcp/mcp_output.hpp"
#include "commands/mcp/mcp_process.hpp"
#include "test_support.hpp"

namespace corvane {
namespace {

using namespace std::chrono_literals;

// Checks the process host in two layers: pure functions that build request lines, split output and
// turn lines into events, and then real child processes started through a shared fixture. The
// fixture records the emitted events by name, and the name ends in the id of the process. Output
// arrives on other threads, so tests poll with a time limit instead of expecting an event right
// after a call. Many tests run cat as the child, which sends each written line back and so makes
// it visible as an event.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 5000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(10ms);
    }
    // One last try, so a condition that became true during the final sleep still counts.
    return pred();
}

// "R" running/sleeping etc., "Z" zombie, "" gone.
std::string process_state(long pid) {
    std::string text;
    try {
        // A process that no longer exists has no such file; the text then stays empty and so does
        // the answer.
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        text.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const std::ios_base::failure&) {
        return "";  // reaped between the open and the read (ESRCH)
    }
    // The program name stands in parentheses and may itself contain spaces or a parenthesis, so
    // the last one counts. In "42 (cat) S 1" it is at 7 and the state letter at 9.
    auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? "" : text.substr(close + 2, 1);
}

bool ended(long pid) {
    auto s = process_state(pid);
    // A zombie counts as ended: it no longer runs and only waits for its parent to collect it.
    return s.empty() || s == "Z" || s == "X";
}

TEST(McpRequestLine, IsCompactSortedAndEscaped) {
    json params = json::parse(
        R"({"z":1,"a":{"y":[{"b":2,"a":1}],"x":null},"s":"q\"\\\b\f\n\r\t\u0001中/","f":1.5,"g":0.1,"n":-3})");
    auto line = mcp::request_line(7, "tools/call", params);
    ASSERT_TRUE(line.ok());
    // Keys are sorted at every depth, so z moves behind s and y behind x. Control characters are
    // escaped, while the slash and the Chinese character stay as they are.
    EXPECT_EQ(
        *line,
        R"({"id":7,"jsonrpc":"2.0","method":"tools/call","params":{"a":{"x":null,"y":[{"a":1,"b":2}]},"f":1.5,"g":0.1,"n":-3,"s":"q\"\\\b\f\n\r\t\u0001中/","z":1}})");
    EXPECT_EQ(*mcp::request_line(1, "m", nullptr), R"({"id":1,"jsonrpc":"2.0","method":"m","params":null})");
    // Keys sort by their bytes: upper case before lower case, non-ASCII last.
    EXPECT_EQ(*mcp::request_line(2, "m", json::parse(R"({"é":1,"b":2,"B":3})")),
              R"({"id":2,"jsonrpc":"2.0","method":"m","params":{"B":3,"b":2,"é":1}})");
    // A notification has no id member at all, since no answer is expected.
    EXPECT_EQ(*mcp::notification_line("notifications/initialized", json::object()),
              R"({"jsonrpc":"2.0","method":"notifications/initialized","params":{}})");
    // Answers to the child's own requests: the error when there is one, else the result.
    EXPECT_EQ(*mcp::response_line("ask-1", json::object(), nullptr), R"({"id":"ask-1","jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(*mcp::response_line(7, nullptr, json::parse(R"({"message":"Method not found","code":-32601})")),
              R"({"error":{"code":-32601,"message":"Method not found"},"id":7,"jsonrpc":"2.0"})");
}

TEST(McpOutput, LinesAreCutAtLineFeeds) {
    mcp::LineSplitter split;
    std::vector<std::string> lines;
    auto sink = [&](std::string_view l) { lines.emplace_back(l); };
    split.feed("one\r\ntw", sink);
    // Leaves "two" with a carriage return whose line feed comes in the next piece. The return must
    // still be removed there, whereas the one inside "three\rx" stays.
    split.feed("o\r", sink);
    split.feed("\n\nthree\rx\nlast", sink);
    // Hands out "last", which never got a line feed.
    split.finish(sink);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "three\rx", "last"}));
}

TEST(McpOutput, ALineOverTheLimitIsDroppedUpToItsLineFeed) {
    struct Case {
        // Each element is one call of feed(), because a read from a pipe can end anywhere in a
        // line.
        std::vector<std::string> feeds;
        std::vector<std::string> lines;
        int overflows;
    };
    // Limit 8: the bytes before the line feed count, a carriage return among them.
    std::vector<Case> cases = {
        {{"12345678\n"}, {"12345678"}, 0},
        {{"1234567\r\n"}, {"1234567"}, 0},
        {{"12345678\r\nok\n"}, {"ok"}, 1},
        {{"123456789\nnext\n"}, {"next"}, 1},
        {{"1234", "5678", "9abc", "def", "\nok\n"}, {"ok"}, 1},
        {{"a\n123456789"}, {"a"}, 1},  // still unended at the end of the data
        {{"123456789\n", "abcdefghij\nz"}, {"z"}, 2},
    };
    for (const auto& c : cases) {
        int overflows = 0;
        // The callback runs once per dropped line, not once per piece. With "1234", "5678",
        // "9abc", "def" the ninth byte goes over the limit, the rest is skipped up to the line
        // feed, and "ok" gets through.
        mcp::LineSplitter split(8, [&] { ++overflows; });
        std::vector<std::string> lines;
        auto sink = [&](std::string_view l) { lines.emplace_back(l); };
        for (const auto& f : c.feeds) split.feed(f, sink);
        split.finish(sink);
        EXPECT_EQ(lines, c.lines) << c.feeds[0];
        EXPECT_EQ(overflows, c.overflows) << c.feeds[0];
    }
}

TEST(McpOutput, EachLineBecomesItsEvent) {
    // Marks the edge of the nesting limit: 128 nested arrays are passed on as plain text, while
    // 127 are still parsed as JSON.
    std::string deep = std::string(128, '[') + std::string(128, ']');
    std::string ok_deep = std::string(127, '[') + std::string(127, ']');
    struct Case {
        std::string line;
        std::string event;  // "" for no event
        json payload;
    };
    std::vector<Case> cases = {
        {R"({"jsonrpc":"2.0","id":1,"result":{}})", "mcp-response-p",
         json::parse(R"({"jsonrpc":"2.0","id":1,"result":{}})")},
        {"42", "mcp-response-p", 42},
        {" \t{\"a\":1} ", "mcp-response-p", json::parse(R"({"a":1})")},
        {R"({"a":1} trailing)", "mcp-output-p", R"({"a":1} trailing)"},
        {"server ready", "mcp-output-p", "server ready"},
        {"   ", "", nullptr},
        {"\xe3\x80\x80\xc2\xa0", "", nullptr},  // ideographic and no-break space only
        {"bad \xff byte", "", nullptr},
        {deep, "mcp-output-p", deep},
        {ok_deep, "mcp-response-p", json::parse(ok_deep)},
    };
    for (const auto& c : cases) {
        auto event = mcp::stdout_event("p", c.line);
        // Blank lines and lines that are not UTF-8 give no event; the payload must not be looked
        // at then.
        if (c.event.empty()) {
            EXPECT_FALSE(event.has_value()) << c.line;
            continue;
        }
        ASSERT_TRUE(event.has_value()) << c.line;
        EXPECT_EQ(event->name, c.event) << c.line;
        EXPECT_EQ(event->payload, c.payload) << c.line;
    }
    // Error output is not parsed: even valid JSON stays a string.
    auto err = mcp::stderr_event("p", R"({"a":1})");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->name, "mcp-error-p");
    EXPECT_EQ(err->payload, R"({"a":1})");
}

TEST(McpOutput, SpawnDiagnosticMasksEveryArgument) {
    EXPECT_EQ(mcp::masked_argument_list({}), "[]");
    // The number of arguments stays visible, their contents do not.
    EXPECT_EQ(mcp::masked_argument_list({"--token", "s3cr3t"}), R"(["***", "***"])");
}

// Owns the process table and the recorder that the spawned children report to. Tests go through
// spawn(), so whatever is still in the table at the end gets killed by the destructor.
class McpProcessTest : public ::testing::Test {
protected:
    std::shared_ptr<test::RecordingEvents> events = std::make_shared<test::RecordingEvents>();
    AppHandle app{std::make_shared<ManagedState>(), events};
    MCPProcessState table;

    ~McpProcessTest() override {
        // The ids are collected first, because kill_process removes records from the map that
        // would otherwise be iterated at that moment.
        std::vector<std::string> ids;
        {
            std::lock_guard lock(table.mutex);
            for (auto& [id, p] : table.processes) ids.push_back(id);
        }
        for (auto& id : ids) (void)mcp::kill_process(table, id);
    }

    Result<json> spawn(const std::string& id, const std::string& command, std::vector<std::string> args,
                       std::map<std::string, std::string> env = {}) {
        return mcp::spawn_process(table, app, id, command, args, env);
    }

    // Gives the child currently stored under the id. A respawn replaces it, so tests that care
    // about the old child must ask before.
    long pid_of(const std::string& id) {
        std::lock_guard lock(table.mutex);
        return table.processes.at(id)->child->id();
    }

    // Returns copies taken under the lock, in the order the events came in, because children may
    // still be adding to the list.
    std::vector<json> payloads(const std::string& event) {
        std::lock_guard lock(events->mutex_);
        std::vector<json> out;
        for (auto& [name, payload] : events->events)
            if (name == event) out.push_back(payload);
        return out;
    }
};

TEST_F(McpProcessTest, RequestsAreNumberedPerRecordAndEchoedBack) {
    ASSERT_TRUE(spawn("echo", "cat", {}).ok());
    auto first = mcp::send_request(table, "echo", "initialize", json::parse(R"({"b":1,"a":2})"));
    ASSERT_TRUE(first.ok()) << first.error();
    // The call answers with the number it assigned, not with the reply of the child, which arrives
    // later as an event.
    EXPECT_EQ(first->dump(), R"({"id":1,"jsonrpc":"2.0"})");
    EXPECT_EQ((*mcp::send_request(table, "echo", "x", nullptr))["id"], 2);
    ASSERT_TRUE(mcp::send_notification(table, "echo", "notifications/initialized", json::object()).ok());
    // Two requests and one notification, each sent back by cat.
    ASSERT_TRUE(eventually([&] { return payloads("mcp-response-echo").size() == 3; }));
    auto got = payloads("mcp-response-echo");
    EXPECT_EQ(got[0].dump(), R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"a":2,"b":1}})");
    // The third line is the notification, so the order of writing was kept.
    EXPECT_FALSE(got[2].contains("id"));

    // Another record counts on its own; a respawn under the same id starts again at 1.
    ASSERT_TRUE(spawn("other", "cat", {}).ok());
    EXPECT_EQ((*mcp::send_request(table, "other", "x", {}))["id"], 1);
    long old_pid = pid_of("echo");
    ASSERT_TRUE(spawn("echo", "cat", {}).ok());
    EXPECT_EQ((*mcp::send_request(table, "echo", "x", {}))["id"], 1);
    // The replaced child was not killed; it saw the end of its input and ended by itself.
    EXPECT_TRUE(eventually([&] { return process_state(old_pid).empty(); }));
}

TEST_F(McpProcessTest, ConcurrentRequestsGetDistinctIdsAndWholeLines) {
    ASSERT_TRUE(spawn("c", "cat", {}).ok());
    std::string big(20000, 'x');  // larger than an atomic pipe write
    std::vector<std::thread> threads;
    std::mutex m;
    std::set<std::uint64_t> ids;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                auto r = mcp::send_request(table, "c", "m", json{{"blob", big}});
                // Taken only after the request has been sent, so that the threads really write at
                // the same time; it guards just the set.
                std::lock_guard lock(m);
                if (r.ok()) ids.insert((*r)["id"].get<std::uint64_t>());
            }
        });
    for (auto& t : threads) t.join();
    // A set drops duplicates. Eight threads with ten requests each give 80 different ids, and as
    // the largest is 80 and counting starts at 1, no number was skipped.
    EXPECT_EQ(ids.size(), 80u);
    EXPECT_EQ(*ids.rbegin(), 80u);
    ASSERT_TRUE(eventually([&] { return payloads("mcp-response-c").size() == 80; }));
    // If two writes had mixed, a line would no longer parse or its blob would differ.
    for (auto& p : payloads("mcp-response-c")) EXPECT_EQ(p["params"]["blob"], big);
}

TEST_F(McpProcessTest, StartFailuresLeaveTheTableAlone) {
    auto missing = spawn("x", "no-such-program-corvane", {});
    EXPECT_EQ(missing.error(), "启动进程失败: program not found");
    EXPECT_EQ(spawn("x", "", {}).error(), "启动进程失败: program not found");
    // The command is taken literally: the leading space is not trimmed away.
    EXPECT_EQ(spawn("x", " cat", {}).error(), "启动进程失败: program not found");
    ASSERT_TRUE(spawn("x", "cat", {}).ok());
    (void)mcp::send_request(table, "x", "m", {});
    EXPECT_FALSE(spawn("x", "/nonexistent/dir/prog", {}).ok());
    // The failed start left the running cat and its counter in place, so this request is number 2
    // and not 1.
    EXPECT_EQ((*mcp::send_request(table, "x", "m", {}))["id"], 2);
    EXPECT_EQ(mcp::send_request(table, "nobody", "m", {}).error(), "进程不存在");
}

TEST_F(McpProcessTest, EnvironmentAndPathReachTheChild) {
    test::TempDir dir;
    auto script = dir.path() / "my-server";
    // Prints the variable and two arguments on one stream and a word on the other, so environment,
    // argument quoting and both outputs are checked in one run.
    test::write_file(script, "#!/bin/sh\necho \"$SECRET_TOKEN|$1|$2\"\necho oops >&2\n");
    ::chmod(script.c_str(), 0755);
    std::string path = dir.path().string() + ":/usr/bin:/bin";
    ASSERT_TRUE(spawn("e", "my-server", {"a \"b\"", ""}, {{"SECRET_TOKEN", "tok-1"}, {"PATH", path}}).ok());
    // Waits for both events, since the two streams are read independently and either may come
    // first.
    ASSERT_TRUE(eventually([&] { return !payloads("mcp-output-e").empty() && !payloads("mcp-error-e").empty(); }));
    // The quotes arrive untouched, and the empty second argument leaves nothing after the last
    // bar.
    EXPECT_EQ(payloads("mcp-output-e")[0], "tok-1|a \"b\"|");
    EXPECT_EQ(payloads("mcp-error-e")[0], "oops");
    // Without PATH in envVars the program is not found on the host's PATH.
    EXPECT_EQ(spawn("e2", "my-server", {}).error(), "启动进程失败: program not found");
}

TEST_F(McpProcessTest, WritingToAnEndedChildIsAnErrorAndTheIdIsUsedUp) {
    ASSERT_TRUE(spawn("gone", "true", {}).ok());
    long pid = pid_of("gone");
    // Reaped in the background: no zombie stays behind.
    ASSERT_TRUE(eventually([&] { return process_state(pid).empty(); }));
    auto r = mcp::send_request(table, "gone", "m", {});
    // The child has gone and with it the reading end of the pipe, so the write fails with EPIPE.
    EXPECT_EQ(r.error(), "发送请求失败: Broken pipe (os error 32)");
    (void)mcp::send_request(table, "gone", "m", {});
    {
        std::lock_guard lock(table.mutex);
        // Both failed requests used up a number.
        EXPECT_EQ(table.processes.at("gone")->request_id, 2u);
    }
    // The record outlives its child until it is killed, so the first call succeeds and the second
    // finds nothing.
    EXPECT_TRUE(mcp::kill_process(table, "gone").ok());
    EXPECT_EQ(mcp::kill_process(table, "gone").error(), "进程不存在");
}

TEST_F(McpProcessTest, KillEndsTheWholeProcessGroup) {
    // The shell stands for npx: the server it starts must not outlive the kill.
    ASSERT_TRUE(spawn("g", "sh", {"-c", "sleep 300 & echo $!; wait"}).ok());
    ASSERT_TRUE(eventually([&] { return !payloads("mcp-response-g").empty(); }));
    // The shell prints the process id of its background sleep. A bare number is valid JSON and
    // therefore arrives as a response.
    long grandchild = payloads("mcp-response-g")[0].get<long>();
    long leader = pid_of("g");
    EXPECT_FALSE(ended(grandchild));
    EXPECT_TRUE(mcp::kill_process(table, "g").ok());
    // The leader must be reaped and gone. The grandchild is not a child of this process, so a
    // zombie is enough there.
    EXPECT_TRUE(eventually([&] { return ended(grandchild) && process_state(leader).empty(); }));
}

TEST_F(McpProcessTest, AnEndlessLineIsDroppedAndTheNextLineArrives) {
    // 65 MiB without a line feed, then a reply: the reply still arrives, the long line never does.
    ASSERT_TRUE(spawn("flood", "sh", {"-c", "head -c 68157440 /dev/zero | tr '\\0' x; printf '\\n42\\n'"}).ok());
    // Pushing 65 MiB through the pipes can take a while, hence the longer limit.
    ASSERT_TRUE(eventually([&] { return !payloads("mcp-response-flood").empty(); }, 20s));
    EXPECT_EQ(payloads("mcp-response-flood"), std::vector<json>{42});
    // Exactly one report for the whole line. The limit is 64 MiB, and the line exceeds it by 1
    // MiB.
    EXPECT_EQ(payloads("mcp-overflow-flood"), std::vector<json>{json::parse(R"({"limit":67108864})")});
    EXPECT_TRUE(payloads("mcp-output-flood").empty());
}

TEST_F(McpProcessTest, TheEndOfTheOutputTellsHowTheChildEnded) {
    struct Case {
        std::string script;
        json payload;
    };
    // An exit gives the code, a deadly signal gives its number, and output closed by a child that
    // still runs gives neither. The sleep keeps that third child alive past the closing of its
    // output.
    std::vector<Case> cases = {
        {"echo 1; exit 3", json::parse(R"({"code":3,"signal":null})")},
        {"kill -9 $$", json::parse(R"({"code":null,"signal":9})")},
        {"exec >&-; sleep 4", json::parse(R"({"code":null,"signal":null})")},  // output closed, still running
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string id = "end" + std::to_string(i);
        ASSERT_TRUE(spawn(id, "sh", {"-c", cases[i].script}).ok());
        ASSERT_TRUE(eventually([&] { return !payloads("mcp-exit-" + id).empty(); })) << cases[i].script;
        // Comparing the whole list also proves that the end is reported only once.
        EXPECT_EQ(payloads("mcp-exit-" + id), std::vector<json>{cases[i].payload}) << cases[i].script;
    }
    // The last line goes out before the end.
    {
        std::lock_guard lock(events->mutex_);
        auto& all = events->events;
        // Position of the first event with that name, or the number of events when there is none,
        // so a missing response fails the comparison as well.
        auto at = [&](const std::string& name) {
            return std::find_if(all.begin(), all.end(), [&](auto& e) { return e.first == name; }) - all.begin();
        };
        EXPECT_LT(at("mcp-response-end0"), at("mcp-exit-end0"));
    }

    // A record replaced or killed says nothing: its name may already belong to another process.
    ASSERT_TRUE(spawn("r", "cat", {}).ok());
    long replaced = pid_of("r");
    ASSERT_TRUE(spawn("r", "sh", {"-c", "sleep 300"}).ok());
    ASSERT_TRUE(spawn("k", "sh", {"-c", "sleep 300"}).ok());
    long killed = pid_of("k");
    ASSERT_TRUE(mcp::kill_process(table, "k").ok());
    ASSERT_TRUE(eventually([&] { return process_state(replaced).empty() && process_state(killed).empty(); }));
    // The absence of an event can only be tested by waiting: a wrong report that came late would
    // be missed without the pause.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(payloads("mcp-exit-r").empty());
    EXPECT_TRUE(payloads("mcp-exit-k").empty());
}

TEST_F(McpProcessTest, AnswersToTheChildsRequestsAreWrittenAsLines) {
    ASSERT_TRUE(spawn("a", "cat", {}).ok());
    ASSERT_TRUE(mcp::send_response(table, "a", "s-1", json::object(), nullptr).ok());
    ASSERT_TRUE(eventually([&] { return !payloads("mcp-response-a").empty(); }));
    EXPECT_EQ(payloads("mcp-response-a")[0].dump(), R"({"id":"s-1","jsonrpc":"2.0","result":{}})");
    // An unknown id is refused before the content of the answer matters.
    EXPECT_EQ(mcp::send_response(table, "nobody", 1, nullptr, nullptr).error(), "进程不存在");
}

TEST(McpChildInput, AChildThatStopsReadingMakesTheWriteFailInTime) {
    std::string error;
    auto child = platform::start_child({"sleep", {"30"}, {}}, error);
    ASSERT_TRUE(child) << error;
    // 1 MiB is more than a pipe holds by default on Linux, and sleep never reads its input, so the
    // write must block.
    std::string chunk(1 << 20, 'x');
    auto started = std::chrono::steady_clock::now();
    auto result = child->process->write_all(chunk, 200ms);
    EXPECT_EQ(result.value_or(""), "Connection timed out (os error 110)");
    // Far above the 200 ms allowed, to tolerate a slow machine, yet well below the 30 seconds the
    // child would sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // The child was started without the fixture and its table, so the test has to end it itself.
    child->process->terminate();
}

}  // namespace
}  // namespace corvane

// Host-side round trip of tools/call to a server that answers at once: from send_mcp_request to the
// "mcp-response" event, against a raw pipe round trip to the same server as the reference.
//   build-bench/corvane_mcp_bench bench/mcp/instant-server.mjs
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/mcp/mcp_process.hpp"
#include "core/log.hpp"

using namespace corvane;
using Clock = std::chrono::steady_clock;

namespace {

class Replies final : public EventSink {
public:
    // Files each reply under its request id, so a reply that arrives before anyone waits for it is
    // kept, and replies may come in any order.
    void emit(const std::string& event, const json& payload) override {
        if (event.rfind("mcp-response-", 0) != 0 || !payload.is_object()) return;
        std::lock_guard lock(mutex_);
        got_[payload["id"].get<std::uint64_t>()] = payload;
        // Many threads can wait here, each for a different id. Waking just one might pick a thread
        // whose reply has not come, and the right one would sleep on.
        cv_.notify_all();
    }
    json wait(std::uint64_t id) {
        std::unique_lock lock(mutex_);
        // The predicate is tested before the first sleep, so a reply already stored returns at
        // once. There is no time limit: an id that never gets a reply blocks its caller.
        cv_.wait(lock, [&] { return got_.count(id) > 0; });
        json v = std::move(got_[id]);
        got_.erase(id);
        return v;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::uint64_t, json> got_;
};

struct Stats {
    double min, median, p99, max;
};

// Takes a copy to sort and needs at least one sample. With 1000 samples the median is element 500
// and p99 is element 990 of the sorted values.
Stats stats(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    return {us.front(), us[us.size() / 2], us[std::size_t(us.size() * 0.99)], us.back()};
}

void print(const char* what, const Stats& s) {
    std::printf("%-34s min %7.1f  median %7.1f  p99 %7.1f  max %8.1f  (us)\n", what, s.min, s.median, s.p99, s.max);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s instant-server.mjs\n", argv[0]);
        return 2;
    }
    log::target(mcp::kLogTarget).set_level(spdlog::level::warn);
    const int calls = 1000;
    const json params = {{"name", "echo"}, {"arguments", {{"message", "benchmark"}}}};

    // Reference: the same server over a raw pipe, one line out and one line back.
    std::string error;
    auto raw = platform::start_child({"node", {argv[1]}, {}}, error);
    if (!raw) {
        std::fprintf(stderr, "start failed: %s\n", error.c_str());
        return 1;
    }
    std::vector<double> reference;
    std::string pending;
    char buf[8192];
    // The first 100 rounds warm up both sides and are not recorded, which leaves 1000 samples.
    for (int i = 0; i < calls + 100; ++i) {
        // The line is built before the clock starts, so the reference leaves out the cost of
        // serialising the request; the host figure below includes whatever send_request does.
        auto line = *mcp::request_line(std::uint64_t(i + 1), "tools/call", params) + "\n";
        auto t0 = Clock::now();
        (void)raw->process->write_all(line, std::chrono::seconds(5));
        // One read may bring only part of a line, so pieces collect in pending until a newline
        // shows up.
        while (pending.find('\n') == std::string::npos) {
            auto n = raw->out->read(buf, sizeof buf, error);
            if (n <= 0) return 1;
            pending.append(buf, std::size_t(n));
        }
        // Removes just the first line; bytes read beyond it stay for the next round.
        pending.erase(0, pending.find('\n') + 1);
        if (i >= 100) reference.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    raw->process->terminate();

    auto replies = std::make_shared<Replies>();
    AppHandle app(std::make_shared<ManagedState>(), replies);
    MCPProcessState table;
    if (auto r = mcp::spawn_process(table, app, "bench", "node", {argv[1]}, {}); !r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        return 1;
    }
    std::vector<double> host;
    for (int i = 0; i < calls + 100; ++i) {
        auto t0 = Clock::now();
        auto sent = mcp::send_request(table, "bench", "tools/call", params);
        if (!sent) return 1;
        // Waiting for this id before the next send keeps one request in flight at a time, as in
        // the reference loop.
        replies->wait((*sent)["id"].get<std::uint64_t>());
        if (i >= 100) host.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }

    // 100 in flight at once: every request is answered under its own id with its own params.
    std::vector<std::thread> threads;
    std::mutex m;
    int right = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < 100; ++i)
        threads.emplace_back([&, i] {
            // i is captured by value and sent as the argument, so a reply delivered under another
            // request's id would carry the wrong number.
            json p = {{"name", "echo"}, {"arguments", {{"n", i}}}};
            auto sent = mcp::send_request(table, "bench", "tools/call", p);
            // A thread that cannot send leaves without counting, so right stays below 100 and the
            // program exits with 1.
            if (!sent) return;
            json reply = replies->wait((*sent)["id"].get<std::uint64_t>());
            // The tool's text is itself JSON that repeats the arguments, so it is parsed a second
            // time to reach n.
            std::string text = reply["result"]["content"][0]["text"];
            std::lock_guard lock(m);
            if (json::parse(text)["arguments"]["n"] == i) ++right;
        });
    for (auto& t : threads) t.join();
    double burst_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    (void)mcp::kill_process(table, "bench");

    auto ref = stats(reference), ours = stats(host);
    print("raw pipe round trip (reference)", ref);
    print("send_mcp_request -> event", ours);
    std::printf("ratio of medians %.2f, of p99 %.2f\n", ours.median / ref.median, ours.p99 / ref.p99);
    std::printf("100 in flight: %d of 100 settled correctly in %.1f ms\n", right, burst_ms);
    return right == 100 ? 0 : 1;
}

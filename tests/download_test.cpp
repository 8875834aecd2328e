// download_file and download_file_with_progress against a loopback HTTP server.
#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <sstream>

#include <sys/stat.h>

#include "app/dispatch.hpp"
#include "commands/download/download.hpp"
#include "commands/download/http_status.hpp"
#include "core/atomic_file.hpp"
#include "core/log.hpp"
#include "loopback_http_server.hpp"
#include "test_support.hpp"

namespace corvane::download {
namespace {

namespace fs = std::filesystem;
using test::HttpRequest;
using test::send_all;

std::string body_of(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
    return s;
}

const std::string kBig = body_of(3 * 1024 * 1024 + 17);

// Routes of the test server; every answer closes its connection.
class Routes {
public:
    Routes() : server_([this](int fd, const HttpRequest& r) { answer(fd, r); }) {}
    ~Routes() { release(); }

    std::string url(std::string_view path) const { return server_.url(path); }
    std::vector<HttpRequest> requests() { return server_.requests(); }
    // Lets every stalled answer go on (it then breaks off).
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }
    std::atomic<int> stalled{0};

private:
    void answer(int fd, const HttpRequest& r) {
        const std::string& t = r.target;
        if (t == "/big") {
            send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBig.size()) +
                             "\r\nConnection: close\r\n\r\n");
            // In pieces, so the body arrives as several chunks.
            for (std::size_t off = 0; off < kBig.size(); off += 256 * 1024) {
                send_all(fd, std::string_view(kBig).substr(off, 256 * 1024));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        } else if (t == "/small") {
            send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
        } else if (t == "/chunked") {
            send_all(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
            for (const char* piece : {"first,", "second,", "third"}) {
                char size[32];
                std::snprintf(size, sizeof size, "%zx\r\n", std::strlen(piece));
                send_all(fd, std::string(size) + piece + "\r\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            send_all(fd, "0\r\n\r\n");
        } else if (t == "/empty") {
            send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else if (t == "/missing") {
            send_all(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
        } else if (t == "/teapot-ish") {
            send_all(fd, "HTTP/1.1 599 Whatever\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else if (t.starts_with("/hop/")) {  // /hop/N redirects N times, then lands on /small
            int n = std::stoi(t.substr(5));
            std::string next = n <= 1 ? "/small" : "/hop/" + std::to_string(n - 1);
            send_all(fd, "HTTP/1.1 302 Found\r\nLocation: " + next +
                             "\r\nContent-Length: 6\r\nConnection: close\r\n\r\nmoved!");
        } else if (t.starts_with("/to?")) {  // redirects to the address after "?"
            send_all(fd, "HTTP/1.1 301 Moved Permanently\r\nLocation: " + t.substr(4) +
                             "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else if (t == "/moved-nowhere") {
            send_all(fd, "HTTP/1.1 302 Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else if (t == "/stall") {  // half the body, then nothing until released, then the connection drops
            send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" + std::string(50, 's'));
            ++stalled;
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return released_; });
        } else if (t == "/silent") {  // the request is read, then nothing is ever sent until released
            ++stalled;
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return released_; });
        } else if (t == "/cut") {  // half the announced body, then the connection drops
            send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" + std::string(50, 'c'));
        } else if (t == "/A" || t == "/B") {  // 3 MiB of "A" or 2 MiB of "B", sent once both were asked for
            {
                std::unique_lock lock(mutex_);
                const int round_full = (++pair_ + 1) / 2 * 2;
                cv_.notify_all();
                cv_.wait_for(lock, std::chrono::seconds(5), [&] { return pair_ >= round_full; });
            }
            const std::string body((t == "/A" ? 3 : 2) * 1024 * 1024, t[1]);
            send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\nConnection: close\r\n\r\n");
            for (std::size_t off = 0; off < body.size(); off += 64 * 1024) {
                send_all(fd, std::string_view(body).substr(off, 64 * 1024));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } else if (t.starts_with("http://")) {  // asked as a proxy
            send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\nproxied");
        } else {
            send_all(fd, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
    int pair_ = 0;
    test::LoopbackHttpServer server_;
};

struct Outcome {
    Result<json> answer;
    std::vector<std::pair<std::string, json>> events;
};

Outcome with_progress(const std::string& url, const fs::path& save, const std::string& id = "dl_1",
                      std::chrono::seconds stall = kStallTime) {
    auto events = std::make_shared<test::RecordingEvents>();
    AppHandle app(nullptr, events);
    auto answer = download_file_with_progress(app, id, url, save.string(), stall);
    return Outcome{std::move(answer), events->events};
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

fs::perms mode_of(const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; }

// What a file holds, told briefly: its size and how many bytes of "A" and "B" are in it.
std::string described(const std::string& bytes) {
    return std::to_string(bytes.size()) + " bytes, " + std::to_string(std::count(bytes.begin(), bytes.end(), 'A')) +
           " of A, " + std::to_string(std::count(bytes.begin(), bytes.end(), 'B')) + " of B";
}

std::vector<json> named(const Outcome& run, const std::string& name) {
    std::vector<json> out;
    for (auto& [event, payload] : run.events)
        if (event == name) out.push_back(payload);
    return out;
}

class DownloadTest : public ::testing::Test {
protected:
    Routes routes;
    test::TempDir tmp;
};

TEST_F(DownloadTest, StreamsAnnouncedLengthWithProgressInOrder) {
    const fs::path save = tmp.path() / "new" / "deeper" / "big.bin";
    const std::string url = routes.url("/big");
    Outcome run = with_progress(url, save);
    ASSERT_TRUE(run.answer) << run.answer.error();
    EXPECT_EQ(*run.answer, json("big.bin (" + std::to_string(kBig.size()) + " 字节)"));
    EXPECT_EQ(test::read_file(save), kBig);

    auto progress = named(run, "download-progress");
    ASSERT_GE(progress.size(), 2u);
    std::uint64_t last = 0;
    for (const json& p : progress) {
        EXPECT_EQ(p["total"], kBig.size());
        std::uint64_t d = p["downloaded"];
        EXPECT_GT(d, last);
        last = d;
        EXPECT_EQ(p["percentage"], d * 100 / kBig.size());
    }
    EXPECT_EQ(last, kBig.size());
    EXPECT_EQ(progress.front().dump(), json({{"id", "dl_1"},
                                             {"url", url},
                                             {"file_name", "big.bin"},
                                             {"save_path", save.string()},
                                             {"total", kBig.size()},
                                             {"downloaded", progress.front()["downloaded"]},
                                             {"percentage", progress.front()["percentage"]}})
                                           .dump());
    ASSERT_EQ(run.events.back().first, "download-complete");
    EXPECT_EQ(run.events.back().second.dump(), json({{"id", "dl_1"},
                                                     {"url", url},
                                                     {"file_name", "big.bin"},
                                                     {"save_path", save.string()},
                                                     {"total", kBig.size()}})
                                                   .dump());
    EXPECT_TRUE(named(run, "download-error").empty());

    // One GET with our agent and Accept, nothing else of ours.
    auto reqs = routes.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].header("User-Agent"), "Corvane/1.0");
    EXPECT_EQ(reqs[0].header("Accept"), "*/*");
    EXPECT_EQ(reqs[0].header("Authorization"), "");
    EXPECT_EQ(reqs[0].header("Accept-Encoding"), "");
}

TEST_F(DownloadTest, ChunkedAndEmptyBodies) {
    Outcome chunked = with_progress(routes.url("/chunked"), tmp.path() / "c.txt");
    ASSERT_TRUE(chunked.answer) << chunked.answer.error();
    EXPECT_EQ(test::read_file(tmp.path() / "c.txt"), "first,second,third");
    auto progress = named(chunked, "download-progress");
    ASSERT_FALSE(progress.empty());
    for (const json& p : progress) {
        EXPECT_EQ(p["total"], 0);
        EXPECT_EQ(p["percentage"], 0);
    }
    EXPECT_EQ(progress.back()["downloaded"], 18);
    EXPECT_EQ(named(chunked, "download-complete").at(0)["total"], 0);

    // An existing file is replaced, not appended to.
    test::write_file(tmp.path() / "e.txt", "old contents");
    Outcome empty = with_progress(routes.url("/empty"), tmp.path() / "e.txt");
    ASSERT_TRUE(empty.answer) << empty.answer.error();
    EXPECT_EQ(*empty.answer, json("e.txt (0 字节)"));
    EXPECT_TRUE(fs::exists(tmp.path() / "e.txt"));
    EXPECT_EQ(fs::file_size(tmp.path() / "e.txt"), 0u);
    ASSERT_EQ(empty.events.size(), 1u);
    EXPECT_EQ(empty.events[0].first, "download-complete");
    EXPECT_EQ(empty.events[0].second["total"], 0);
}

TEST_F(DownloadTest, UnsuccessfulStatusRejectsWithReasonAndCreatesNoFile) {
    struct Case {
        const char* path;
        const char* status;
    } cases[] = {
        {"/missing", "404 Not Found"}, {"/teapot-ish", "599 <unknown status code>"}, {"/moved-nowhere", "302 Found"}};
    for (const Case& c : cases) {
        const std::string url = routes.url(c.path);
        const std::string expected = "下载失败: HTTP " + std::string(c.status) + " - " + url;
        Outcome run = with_progress(url, tmp.path() / "f.bin");
        ASSERT_FALSE(run.answer) << c.path;
        EXPECT_EQ(run.answer.error(), expected);
        ASSERT_EQ(run.events.size(), 1u) << c.path;
        EXPECT_EQ(run.events[0].first, "download-error");
        EXPECT_EQ(run.events[0].second.dump(), json({{"id", "dl_1"}, {"url", url}, {"error", expected}}).dump());
        EXPECT_FALSE(fs::exists(tmp.path() / "f.bin"));
        EXPECT_EQ(download_file(url, (tmp.path() / "g.bin").string()).error(), expected);
        EXPECT_FALSE(fs::exists(tmp.path() / "g.bin"));
    }
}

TEST_F(DownloadTest, RedirectChainsAreFollowedWithinTheLimit) {
    Outcome run = with_progress(routes.url("/hop/3"), tmp.path() / "r.txt");
    ASSERT_TRUE(run.answer) << run.answer.error();
    EXPECT_EQ(test::read_file(tmp.path() / "r.txt"), "hello");  // the redirect bodies are not kept
    EXPECT_EQ(named(run, "download-complete").at(0)["total"], 5);
    EXPECT_EQ(routes.requests().size(), 4u);

    Outcome endless = with_progress(routes.url("/hop/30"), tmp.path() / "loop.txt");
    ASSERT_FALSE(endless.answer);
    EXPECT_TRUE(endless.answer.error().starts_with("下载失败: ")) << endless.answer.error();
    ASSERT_EQ(endless.events.size(), 1u);
    EXPECT_EQ(endless.events[0].first, "download-error");
    EXPECT_FALSE(fs::exists(tmp.path() / "loop.txt"));
}

TEST_F(DownloadTest, OnlyHttpAndHttpsAreFetchedAtFirstAndAfterRedirects) {
    test::write_file(tmp.path() / "secret.txt", "do not copy");
    const std::string file_url = "file://" + (tmp.path() / "secret.txt").string();
    for (const std::string& url :
         {file_url, routes.url("/to?" + file_url), routes.url("/to?ftp://127.0.0.1/x"),
          routes.url("/to?gopher://127.0.0.1/x"), std::string("ftp://127.0.0.1/x"), std::string("127.0.0.1/small")}) {
        Outcome run = with_progress(url, tmp.path() / "out.txt");
        ASSERT_FALSE(run.answer) << url;
        EXPECT_TRUE(run.answer.error().starts_with("下载失败: ")) << run.answer.error();
        ASSERT_EQ(run.events.size(), 1u) << url;
        EXPECT_EQ(run.events[0].first, "download-error");
        EXPECT_EQ(run.answer.error(), "下载失败: " + run.events[0].second["error"].get<std::string>());
        EXPECT_FALSE(fs::exists(tmp.path() / "out.txt")) << url;
        EXPECT_TRUE(download_file(url, (tmp.path() / "out.txt").string()).error().starts_with("下载失败: "));
        EXPECT_FALSE(fs::exists(tmp.path() / "out.txt")) << url;
    }
}

TEST_F(DownloadTest, CredentialsInTheAddressReachNoLogLineOrEvent) {
    std::ostringstream logged;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(logged);
    auto& logger = log::target("app_lib::commands::download");
    logger.sinks().push_back(sink);
    const std::string port = std::to_string(std::stoi(routes.url("").substr(17)));
    for (const char* path : {"/small", "/missing", "/hop/2"}) {
        const std::string url = "http://alice:s3cr3t@127.0.0.1:" + port + path;
        Outcome run = with_progress(url, tmp.path() / "x");
        for (auto& [name, payload] : run.events) {
            EXPECT_EQ(payload["url"], "http://***@127.0.0.1:" + port + path);
            EXPECT_EQ(payload.dump().find("s3cr3t"), std::string::npos) << name;
            EXPECT_EQ(payload.dump().find("alice"), std::string::npos) << name;
        }
        if (!run.answer) {
            EXPECT_EQ(run.answer.error().find("s3cr3t"), std::string::npos);
        }
        auto plain = download_file(url, (tmp.path() / "y").string());
        if (!plain) {
            EXPECT_EQ(plain.error().find("s3cr3t"), std::string::npos);
        }
    }
    logger.sinks().pop_back();
    EXPECT_NE(logged.str().find("[FileSystem] Downloading with progress: http://***@127.0.0.1:"), std::string::npos);
    EXPECT_EQ(logged.str().find("s3cr3t"), std::string::npos) << logged.str();
    EXPECT_EQ(logged.str().find("alice"), std::string::npos);
}

TEST_F(DownloadTest, FailuresBeforeTheRequestOrAtFileCreationEmitNothing) {
    test::write_file(tmp.path() / "plain", "x");
    Outcome no_dir = with_progress(routes.url("/small"), tmp.path() / "plain" / "sub" / "f");
    ASSERT_FALSE(no_dir.answer);
    EXPECT_TRUE(no_dir.answer.error().starts_with("创建目录失败: ")) << no_dir.answer.error();
    EXPECT_TRUE(no_dir.events.empty());
    EXPECT_TRUE(routes.requests().empty());  // refused before any request

    fs::create_directories(tmp.path() / "taken");
    Outcome no_file = with_progress(routes.url("/small"), tmp.path() / "taken");
    ASSERT_FALSE(no_file.answer);
    EXPECT_TRUE(no_file.answer.error().starts_with("创建文件失败: ")) << no_file.answer.error();
    EXPECT_TRUE(no_file.events.empty());

    Outcome refused = with_progress("http://127.0.0.1:1/x", tmp.path() / "r");
    ASSERT_FALSE(refused.answer);
    EXPECT_TRUE(refused.answer.error().starts_with("下载失败: ")) << refused.answer.error();
    ASSERT_EQ(refused.events.size(), 1u);
}

TEST_F(DownloadTest, WholeBodyCommandWritesAfterReading) {
    const fs::path save = tmp.path() / "made" / "later" / "s.txt";
    auto answer = download_file(routes.url("/small"), save.string());
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, json("s.txt (5 字节)"));
    EXPECT_EQ(test::read_file(save), "hello");
    EXPECT_EQ(routes.requests().at(0).header("User-Agent"), "Corvane/1.0");

    // Folders are made only once the body is in, so a failed request leaves none behind.
    EXPECT_FALSE(download_file(routes.url("/missing"), (tmp.path() / "never" / "f").string()));
    EXPECT_FALSE(fs::exists(tmp.path() / "never"));
}

TEST_F(DownloadTest, ProxyVariablesAreHonoured) {
    const char* saved = std::getenv("http_proxy");
    std::string keep = saved ? saved : "";
    ::setenv("http_proxy", routes.url("").c_str(), 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    Outcome run = with_progress("http://downloads.example.invalid/file.txt", tmp.path() / "p.txt");
    if (saved) ::setenv("http_proxy", keep.c_str(), 1);
    else ::unsetenv("http_proxy");
    ASSERT_TRUE(run.answer) << run.answer.error();
    EXPECT_EQ(test::read_file(tmp.path() / "p.txt"), "proxied");
    EXPECT_EQ(routes.requests().at(0).target, "http://downloads.example.invalid/file.txt");
}

// A stalled download holds only its own thread: other downloads and commands answer meanwhile.
TEST_F(DownloadTest, StalledAnswerDelaysNothingElse) {
    test::ScopedXdg xdg;
    auto events = std::make_shared<test::RecordingEvents>();
    AppHandle app(nullptr, events);
    auto call = [&](const std::string& command, json args) {
        auto reply = std::make_shared<test::WaitReply>();
        EXPECT_TRUE(dispatch_command(Invocation{command, std::move(args), reply, app}));
        return reply;
    };
    std::vector<std::shared_ptr<test::WaitReply>> stalled;
    for (int i = 0; i < 12; ++i)  // more than the pool has workers
        stalled.push_back(
            call("download_file_with_progress", {{"id", "s" + std::to_string(i)},
                                                 {"url", routes.url("/stall")},
                                                 {"savePath", (tmp.path() / ("stall" + std::to_string(i))).string()}}));
    stalled.push_back(
        call("download_file", {{"url", routes.url("/stall")}, {"savePath", (tmp.path() / "m").string()}}));
    for (int i = 0; i < 500 && routes.stalled < 13; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(routes.stalled, 13);

    auto other = call("download_file_with_progress",
                      {{"id", "ok"}, {"url", routes.url("/small")}, {"savePath", (tmp.path() / "ok").string()}});
    auto answer = other->wait();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok) << answer->value;
    auto saved = call("save_data", {{"key", "user_x/a"}, {"value", "v"}})->wait();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->ok);
    for (auto& r : stalled) EXPECT_EQ(r->count(), 0);

    // While the peer is silent, what did arrive is written and reported.
    auto reported = [&] {
        std::lock_guard lock(events->mutex_);
        for (auto& [name, payload] : events->events)
            if (name == "download-progress" && payload["id"] == "s0") return payload["downloaded"] == 50;
        return false;
    };
    for (int i = 0; i < 300 && !reported(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(reported());
    // It is in a file of its own beside the target, private to the owner, under a name the start-up sweep knows.
    EXPECT_FALSE(fs::exists(tmp.path() / "stall0"));
    std::vector<fs::path> partial;
    for (auto& e : fs::directory_iterator(tmp.path()))
        if (e.path().filename().string().starts_with(".stall0.")) partial.push_back(e.path());
    ASSERT_EQ(partial.size(), 1u);
    EXPECT_TRUE(is_atomic_temp_name(partial[0].filename().string())) << partial[0];
    EXPECT_EQ(mode_of(partial[0]), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::read_file(partial[0]), std::string(50, 's'));

    // When the peer drops the connection the downloads fail as reads and leave nothing behind.
    routes.release();
    std::vector<test::Answer> ends;
    for (auto& r : stalled) {
        auto a = r->wait();
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->ok);
        ends.push_back(*a);
    }
    EXPECT_TRUE(ends.front().value.get<std::string>().starts_with("读取数据失败: ")) << ends.front().value;
    EXPECT_TRUE(ends.back().value.get<std::string>().starts_with("读取响应失败: ")) << ends.back().value;
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>({"ok"}));
}

// Each body goes to a file of its own and replaces the target whole: two at once to one path each answer
// success and leave one whole body, never a mix.
TEST_F(DownloadTest, TwoAtOnceToOneFileLeaveOneWholeBody) {
    const fs::path save = tmp.path() / "same.bin";
    const std::string a(3 * 1024 * 1024, 'A'), b(2 * 1024 * 1024, 'B');
    for (bool b_streamed : {true, false}) {
        Result<json> second = fail("not run");
        std::thread other([&] {
            if (b_streamed) second = with_progress(routes.url("/B"), save, "dl_b").answer;
            else second = download_file(routes.url("/B"), save.string());
        });
        Outcome first = with_progress(routes.url("/A"), save, "dl_a");
        other.join();
        ASSERT_TRUE(first.answer) << first.answer.error();
        ASSERT_TRUE(second) << second.error();
        EXPECT_EQ(*first.answer, json("same.bin (3145728 字节)"));
        EXPECT_EQ(*second, json("same.bin (2097152 字节)"));
        const std::string left = test::read_file(save);
        EXPECT_TRUE(left == a || left == b) << described(left);
        EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>({"same.bin"}));
        // The events name the target, not the temporary file.
        for (auto& [name, payload] : first.events)
            EXPECT_EQ(payload.value("save_path", save.string()), save.string()) << name;
    }
}

// A failure removes the partial body and leaves a file that was there as it was; a success replaces it whole and
// keeps its permissions, and a new file gets the usual ones (0666 less the umask).
TEST_F(DownloadTest, FailureLeavesAnExistingFileAsItWas) {
    const fs::path save = tmp.path() / "keep.txt";
    const std::string old = "the user's own file";
    const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    struct Case {
        const char* path;
        bool streamed;
        const char* prefix;
    } cases[] = {{"/cut", true, "读取数据失败: "},
                 {"/cut", false, "读取响应失败: "},
                 {"/missing", true, "下载失败: HTTP"},
                 {"/missing", false, "下载失败: HTTP"},
                 {"/hop/30", true, "下载失败: "}};
    for (const Case& c : cases) {
        test::write_file(save, old);
        fs::permissions(save, kept);
        Result<json> answer = fail("not run");
        if (c.streamed) {
            Outcome run = with_progress(routes.url(c.path), save);
            answer = std::move(run.answer);
            ASSERT_FALSE(run.events.empty()) << c.path;
            EXPECT_EQ(run.events.back().first, "download-error") << c.path;
        } else {
            answer = download_file(routes.url(c.path), save.string());
        }
        ASSERT_FALSE(answer) << c.path;
        EXPECT_TRUE(answer.error().starts_with(c.prefix)) << answer.error();
        EXPECT_EQ(test::read_file(save), old) << c.path << (c.streamed ? " streamed" : " whole");
        EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>({"keep.txt"})) << c.path;
    }

    ASSERT_TRUE(with_progress(routes.url("/small"), save).answer);
    EXPECT_EQ(test::read_file(save), "hello");
    EXPECT_EQ(mode_of(save), kept);
    const mode_t before = ::umask(027);
    auto fresh = download_file(routes.url("/small"), (tmp.path() / "fresh.txt").string());
    auto streamed = with_progress(routes.url("/small"), tmp.path() / "streamed.txt");
    ::umask(before);
    ASSERT_TRUE(fresh && streamed.answer);
    EXPECT_EQ(mode_of(tmp.path() / "fresh.txt"), kept);
    EXPECT_EQ(mode_of(tmp.path() / "streamed.txt"), kept);
}

// No overall time-out, but a transfer that receives nothing for the stall time ends with libcurl's text, before
// the answer's head or in its body; whatever was there stays.
TEST_F(DownloadTest, TransferThatReceivesNothingEndsAfterTheStallTime) {
    const fs::path save = tmp.path() / "slow.bin";
    const std::pair<const char*, bool> cases[] = {{"/silent", true}, {"/stall", true}, {"/silent", false}};
    for (auto [path, streamed] : cases) {
        test::write_file(save, "old");
        auto ended = std::async(std::launch::async, [&] {
            if (streamed) return with_progress(routes.url(path), save, "dl_s", std::chrono::seconds(1));
            return Outcome{download_file(routes.url(path), save.string(), std::chrono::seconds(1)), {}};
        });
        if (ended.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            routes.release();
            FAIL() << path << " did not end";
        }
        Outcome run = ended.get();
        ASSERT_FALSE(run.answer) << path;
        EXPECT_TRUE(run.answer.error().starts_with("下载失败: Operation too slow.")) << run.answer.error();
        if (streamed) {
            ASSERT_FALSE(run.events.empty());
            EXPECT_EQ(run.events.back().first, "download-error");
            EXPECT_EQ(run.events.back().second.dump(),
                      json({{"id", "dl_s"},
                            {"url", routes.url(path)},
                            {"error", run.answer.error().substr(std::string("下载失败: ").size())}})
                          .dump());
        }
        EXPECT_EQ(test::read_file(save), "old") << path;
        EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>({"slow.bin"})) << path;
    }
}

// A relative path would land in the program's working folder: refused before anything is asked or written.
TEST_F(DownloadTest, RelativeSavePathIsRefusedBeforeAnyRequest) {
    struct Cwd {
        fs::path was = fs::current_path();
        explicit Cwd(const fs::path& to) { fs::current_path(to); }
        ~Cwd() { fs::current_path(was); }
    };
    std::optional<Cwd> cwd(std::in_place, tmp.path());
    for (const char* rel :
         {"rel.bin", "sub/rel.bin", "./rel.bin", "../rel.bin", "~/Downloads/rel.bin", "C:\\Users\\u\\rel.bin", ""}) {
        const std::string expected =
            std::string("下载失败: 保存路径是相对路径，请给出包含文件名的完整路径（以 / 开头）: ") + rel;
        Outcome run = with_progress(routes.url("/small"), rel);
        ASSERT_FALSE(run.answer) << rel;
        EXPECT_EQ(run.answer.error(), expected);
        EXPECT_TRUE(run.events.empty()) << rel;
        EXPECT_EQ(download_file(routes.url("/small"), rel).error(), expected);
    }
    cwd.reset();
    EXPECT_TRUE(routes.requests().empty());
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(DownloadText, Percentage) {
    struct Case {
        std::uint64_t downloaded, total;
        int expected;
    } cases[] = {{0, 0, 0},       {7, 0, 0},           {29, 100, 29},         {1, 3, 33}, {2, 3, 66}, {100, 100, 100},
                 {300, 100, 255}, {~0ull, ~0ull, 100}, {~0ull / 2, ~0ull, 49}};
    for (const Case& c : cases)
        EXPECT_EQ(percentage(c.downloaded, c.total), c.expected) << c.downloaded << "/" << c.total;
}

TEST(DownloadText, FileNameAndRedaction) {
    for (auto [path, name] : std::initializer_list<std::pair<const char*, const char*>>{{"/tmp/a/b.zip", "b.zip"},
                                                                                        {"b.zip", "b.zip"},
                                                                                        {"/tmp/a/", "a"},
                                                                                        {"/tmp/a/.", "a"},
                                                                                        {"/tmp/a/..", "/tmp/a/.."},
                                                                                        {"/", "/"},
                                                                                        {"..", ".."},
                                                                                        {"", ""}})
        EXPECT_EQ(display_file_name(path), name) << path;
    EXPECT_EQ(display_file_name("/tmp/\xff.bin"), "\xef\xbf\xbd.bin");

    for (auto [url, shown] : std::initializer_list<std::pair<const char*, const char*>>{
             {"https://u:p@host/x", "https://***@host/x"},
             {"https://u@host:8/x?y=@z", "https://***@host:8/x?y=@z"},
             {"http://a:b@c@host", "http://***@host"},
             {"https://host/path@x", "https://host/path@x"},
             {"u:p@host/x", "***@host/x"},
             {"user:pw@host", "***@host"},
             {"http:/u:p@host/", "http:/***@host/"}})
        EXPECT_EQ(redact_credentials(url), shown) << url;
    EXPECT_EQ(status_text(404), "404 Not Found");
    EXPECT_EQ(status_text(418), "418 I'm a teapot");
    EXPECT_EQ(status_text(299), "299 <unknown status code>");
}

}  // namespace
}  // namespace corvane::download

// Download benchmark driver.
//   corvane_bench_download serve PORT_FILE   serves GET /<bytes> on 127.0.0.1 until killed; writes its port
//   corvane_bench_download fetch URL PATH    one streamed download through the host's command code, with
//                                            every progress event serialised as the bridge would
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "commands/download/download.hpp"
#include "loopback_http_server.hpp"

namespace {

// Stands in for the page's end of the event stream. Each payload is dumped to text, as it would be
// for sending, and only the length is kept, so the cost of serialising counts towards the download
// while nothing is stored.
class SerialisingSink final : public corvane::EventSink {
public:
    void emit(const std::string& event, const corvane::json& payload) override {
        bytes += event.size() + payload.dump().size();
        ++count;
    }
    std::size_t bytes = 0;
    std::size_t count = 0;
};

int serve(const char* port_file) {
    static const std::string block(4 * 1024 * 1024, 'x');
    corvane::test::LoopbackHttpServer server([](int fd, const corvane::test::HttpRequest& r) {
        // The request target is the size itself: for "/10485760", substr(1) drops the slash and n
        // becomes 10485760.
        std::uint64_t n = std::stoull(r.target.substr(1));
        corvane::test::send_all(
            fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(n) + "\r\nConnection: close\r\n\r\n");
        while (n > 0) {
            // The one 4 MiB block is sent repeatedly and the last piece is cut to fit: 10 MiB goes
            // out as 4, 4 and 2 MiB.
            std::size_t part = n < block.size() ? static_cast<std::size_t>(n) : block.size();
            if (!corvane::test::send_all(fd, std::string_view(block).substr(0, part))) return;
            n -= part;
        }
    });
    // The temporary stream closes at the end of this statement, so the port is on disk before the
    // process goes to sleep.
    std::ofstream(port_file) << server.port() << "\n";
    // pause() returns after a handled signal, hence the loop; leaving it would destroy the server.
    for (;;) ::pause();
}

int fetch(const std::string& url, const std::string& path) {
    auto sink = std::make_shared<SerialisingSink>();
    corvane::AppHandle app(nullptr, sink);
    auto answer = corvane::download::download_file_with_progress(app, "bench", url, path);
    if (!answer) {
        std::fprintf(stderr, "%s\n", answer.error().c_str());
        return 1;
    }
    std::fprintf(stderr, "%s, %zu events\n", answer->get<std::string>().c_str(), sink->count);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "serve") == 0) return serve(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "fetch") == 0) return fetch(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s serve PORT_FILE | fetch URL PATH\n", argv[0]);
    return 2;
}

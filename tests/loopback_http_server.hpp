// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks: one thread per connection, one answer per
// connection, the answer written by a handler that gets the raw socket.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvane::test {

// Accepts loopback connections and turns each request head into a record that a test can inspect
// later. The constructor listens and starts the accept loop; each connection then runs through
// serve(), which reads the head, splits the request line, stores the request and calls the
// handler. Handlers can run on several threads at once, so state they share needs its own
// protection. mutex_ guards the stored requests and the list of connection threads.
struct HttpRequest {
    std::string method;
    std::string target;
    std::string head;  // the request line and headers as received
    // The value of a header (case-insensitive name), empty when absent.
    std::string header(std::string_view name) const {
        // Starts at the end of the request line, so that line is never taken for a header. pos
        // stays on the line break before the next header.
        std::size_t pos = head.find("\r\n");
        while (pos != std::string::npos && pos + 2 < head.size()) {
            std::size_t end = head.find("\r\n", pos + 2);
            // serve() cuts the head before the blank line, so the last header has no line break
            // and runs to the end.
            std::string_view line(head.data() + pos + 2, (end == std::string::npos ? head.size() : end) - pos - 2);
            auto colon = line.find(':');
            if (colon == name.size()) {
                bool same = true;
                for (std::size_t i = 0; i < colon; ++i)
                    if (std::tolower(static_cast<unsigned char>(line[i])) !=
                        std::tolower(static_cast<unsigned char>(name[i])))
                        same = false;
                if (same) {
                    auto value = line.substr(colon + 1);
                    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
                    return std::string(value);
                }
            }
            pos = end;
        }
        return {};
    }
};

// Writes all of `bytes`; false when the peer went away.
inline bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error; otherwise SIGPIPE could end the whole
        // test process. send may also take just a part, hence the loop.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

class LoopbackHttpServer {
public:
    using Handler = std::function<void(int fd, const HttpRequest& request)>;

    explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) throw std::runtime_error("socket");
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 64) != 0)
            throw std::runtime_error("bind/listen");
        // The port was left at 0, so the kernel picked a free one; getsockname reads it back for
        // url().
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, when the listener is ready.
        acceptor_ = std::thread([this] { accept_loop(); });
    }

    ~LoopbackHttpServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // After this join no further thread is added to connections_.
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (auto& t : connections_) t.join();
    }

    int port() const { return port_; }
    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    std::vector<HttpRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void accept_loop() {
        for (;;) {
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                ::close(fd);
                return;
            }
            head.append(buf, static_cast<std::size_t>(n));
        }
        // Drops the blank line and any bytes of a body that arrived with the head.
        head.resize(head.find("\r\n\r\n"));
        HttpRequest request;
        request.head = head;
        auto sp1 = head.find(' ');
        auto sp2 = head.find(' ', sp1 + 1);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the method "GET" and the
        // target "/a".
        request.method = head.substr(0, sp1);
        request.target = head.substr(sp1 + 1, sp2 - sp1 - 1);
        {
            std::lock_guard lock(mutex_);
            // Stored before the handler runs, so a client that has its answer finds its request in
            // requests().
            requests_.push_back(request);
        }
        handler_(fd, request);
        ::shutdown(fd, SHUT_WR);
        // Reads until the peer closes: closing with unread input can reset the connection and lose
        // the end of the answer.
        while (::recv(fd, buf, sizeof buf, 0) > 0) {
        }
        ::close(fd);
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<HttpRequest> requests_;
};

}  // namespace corvane::test

// Turning a child's output into events: line framing, and what each line becomes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "platform/child_process.hpp"
#include "shared/app.hpp"

namespace corvane::mcp {

// The longest line a child may write, far above any real answer: a longer one is dropped, so a child
// that never ends its line cannot grow the host without bound.
inline constexpr std::size_t kLineLimit = std::size_t(64) << 20;

// Cuts bytes into lines at line feeds, dropping the line feed and a carriage return right before it.
// A line of more than `limit` bytes before its line feed is dropped up to that line feed; `overflow`
// is called once for it, when it passes the limit.
class LineSplitter {
public:
    using Sink = std::function<void(std::string_view line)>;
    using Overflow = std::function<void()>;
    explicit LineSplitter(std::size_t limit = kLineLimit, Overflow overflow = {})
        : limit_(limit), overflow_(std::move(overflow)) {}
    void feed(std::string_view bytes, const Sink& sink);
    // The end of the data: a last line without a line feed.
    void finish(const Sink& sink);

private:
    std::size_t limit_;
    Overflow overflow_;
    std::string partial_;
    bool dropping_ = false;  // inside a line past the limit, until its line feed
};

struct OutputEvent {
    std::string name;
    json payload;
};

// What one standard-output line becomes: "mcp-response-<id>" with the parsed JSON text, or
// "mcp-output-<id>" with the line; nothing for a line that is not UTF-8 or holds only white space.
std::optional<OutputEvent> stdout_event(const std::string& process_id, std::string_view line);
std::optional<OutputEvent> stderr_event(const std::string& process_id, std::string_view line);

// The payload of "mcp-exit-<id>": {"code": n or null, "signal": n or null}; both null for a child
// that closed its output and still runs.
json exit_payload(const std::optional<platform::ExitStatus>& status);

// Reads the pipe to its end on a thread of its own and emits each line's event, then calls `at_end`
// (when given). A standard-output line past the limit emits "mcp-overflow-<id>", since the reply it
// may have held is lost. Never throws out.
void start_forwarding(std::unique_ptr<platform::OutputPipe> pipe, std::string process_id, bool is_stdout, AppHandle app,
                      std::function<void()> at_end = {});

}  // namespace corvane::mcp

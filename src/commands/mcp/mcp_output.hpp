// Turning a child's output into events: line framing, and what each line becomes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "lib/app.hpp"
#include "platform/child_process.hpp"

namespace corvane::mcp {

// Cuts bytes into lines at line feeds, dropping the line feed and a carriage return right before it.
class LineSplitter {
public:
    using Sink = std::function<void(std::string_view line)>;
    void feed(std::string_view bytes, const Sink& sink);
    // The end of the data: a last line without a line feed.
    void finish(const Sink& sink);

private:
    std::string partial_;
};

struct OutputEvent {
    std::string name;
    json payload;
};

// What one standard-output line becomes: "mcp-response-<id>" with the parsed JSON text, or
// "mcp-output-<id>" with the line; nothing for a line that is not UTF-8 or holds only white space.
std::optional<OutputEvent> stdout_event(const std::string& process_id, std::string_view line);
std::optional<OutputEvent> stderr_event(const std::string& process_id, std::string_view line);

// Reads the pipe to its end on a thread of its own and emits each line's event. Never throws out.
void start_forwarding(std::unique_ptr<platform::OutputPipe> pipe, std::string process_id, bool is_stdout,
                      AppHandle app);

}  // namespace corvane::mcp

/*
 * Reads a child process's output on a thread of its own and turns it into app events.
 * start_forwarding passes each block it reads to LineSplitter, which puts lines together across
 * block borders and hands each to stdout_event or stderr_event; the resulting event, if there is
 * one, is emitted. LineSplitter keeps state between calls, so one instance belongs to one pipe,
 * and finish must follow the last feed.
 */
#include "commands/mcp/mcp_output.hpp"

#include <chrono>
#include <thread>

#include "commands/mcp/mcp_process.hpp"
#include "core/log.hpp"
#include "core/utf8.hpp"

namespace corvane::mcp {

namespace {

constexpr std::size_t kReadBuffer = 8192;
// 127 nested arrays or objects pass and the 128th is refused. The check runs before the parser, so
// deeply nested input never reaches it.
constexpr int kMaxDepth = 127;

// The characters with the Unicode White_Space property. The zero-width space U+200B is not among
// them, so a line holding one counts as text.
bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// An empty line counts as only space. A byte that cannot be decoded gives false, but the callers
// have already ruled out invalid UTF-8.
bool only_space(std::string_view line) {
    for (std::size_t i = 0; i < line.size();) {
        char32_t c;
        std::size_t n = utf8::decode(line, i, c);
        if (n == 0 || !is_unicode_space(c)) return false;
        i += n;
    }
    return true;
}

// Arrays and objects nested deeper than the limit make the line plain output, as a bounded parser would.
bool within_depth(std::string_view text) {
    // Brackets are counted without checking that they match; the parser rejects mismatched ones
    // later.
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // Skips the escaped character, so the quote in \" does not end the string. Brackets
            // inside strings are not counted: {"a":"[["} has a depth of 1.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

void LineSplitter::feed(std::string_view bytes, const Sink& sink) {
    while (!bytes.empty()) {
        auto nl = bytes.find('\n');
        std::string_view piece = nl == std::string_view::npos ? bytes : bytes.substr(0, nl);
        // Tested before anything is appended, so partial_ never grows past the limit. With a limit
        // of 10 and 8 bytes held, a piece of 2 still fits and a piece of 3 starts dropping. While
        // dropping, the test is skipped, so overflow_ is called once for a line.
        if (!dropping_ && partial_.size() + piece.size() > limit_) {
            std::string().swap(partial_);  // gives the memory back at once
            dropping_ = true;
            if (overflow_) overflow_();
        }
        if (nl == std::string_view::npos) {
            if (!dropping_) partial_.append(bytes);
            return;
        }
        bytes.remove_prefix(nl + 1);
        // This line feed ends the oversized line, and the next byte starts a normal one. The line
        // feed may lie in the same block in which the limit was passed.
        if (dropping_) {
            dropping_ = false;
        } else if (partial_.empty()) {
            // The whole line lies in this block, so the sink gets a view into the caller's bytes
            // without a copy; the view must not be kept after the call.
            if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
            sink(piece);
        } else {
            // Joined before the carriage return is looked for, because "\r" may have ended the
            // previous block and "\n" opened this one.
            partial_.append(piece);
            if (partial_.back() == '\r') partial_.pop_back();
            // Moved out before the sink runs, so partial_ is already empty for the next line even
            // if the sink throws.
            std::string line = std::move(partial_);
            partial_.clear();
            sink(line);
        }
    }
}

// After an oversized line without a line feed partial_ is empty, so nothing of that line is
// delivered.
void LineSplitter::finish(const Sink& sink) {
    dropping_ = false;
    if (partial_.empty()) return;
    std::string line = std::move(partial_);
    partial_.clear();
    sink(line);
}

std::optional<OutputEvent> stdout_event(const std::string& process_id, std::string_view line) {
    // Must come first: a JSON string has to be valid UTF-8, and json(std::string(line)) below
    // would otherwise carry bytes that cannot be written out.
    if (!utf8::is_valid(line) || only_space(line)) return std::nullopt;
    if (within_depth(line)) {
        // With exceptions off, a failed parse gives a discarded value and the line falls through
        // to plain output. Any complete JSON text counts as a response, so a line reading 42 does
        // too, while "ready" without its quotes is plain output.
        json value = json::parse(line, nullptr, /*allow_exceptions=*/false);
        if (!value.is_discarded()) return OutputEvent{"mcp-response-" + process_id, std::move(value)};
    }
    return OutputEvent{"mcp-output-" + process_id, json(std::string(line))};
}

// Error output is passed on as text even when it happens to be JSON.
std::optional<OutputEvent> stderr_event(const std::string& process_id, std::string_view line) {
    if (!utf8::is_valid(line) || only_space(line)) return std::nullopt;
    return OutputEvent{"mcp-error-" + process_id, json(std::string(line))};
}

// Both keys are set to null first, so a listener finds them in each payload, whatever the status
// holds.
json exit_payload(const std::optional<platform::ExitStatus>& status) {
    json payload = {{"code", nullptr}, {"signal", nullptr}};
    if (status && status->code) payload["code"] = *status->code;
    if (status && status->signal) payload["signal"] = *status->signal;
    return payload;
}

void start_forwarding(std::unique_ptr<platform::OutputPipe> pipe, std::string process_id, bool is_stdout, AppHandle app,
                      std::function<void()> at_end) {
    // The thread is detached and may outlive the caller, so it owns the pipe and holds its own id,
    // app handle and callback instead of references.
    std::thread([pipe = std::move(pipe), process_id = std::move(process_id), is_stdout, app = std::move(app),
                 at_end = std::move(at_end)] {
        // An exception leaving a thread's function would end the whole process, so each call out
        // of this thread that may throw in a callback has its own catch.
        auto deliver = [&](std::string_view line) {
            try {
                auto event = is_stdout ? stdout_event(process_id, line) : stderr_event(process_id, line);
                if (event) app.emit(event->name, event->payload);
            } catch (...) {
                // a failed emit is dropped; the next line still goes out
            }
        };
        LineSplitter lines(kLineLimit, [&] {
            log::warn(kLogTarget, "[MCP] Output line of {} longer than {} bytes: dropped up to its line feed",
                      process_id, kLineLimit);
            // Replies arrive on standard output, so a dropped line of error output is logged and
            // nothing more.
            if (!is_stdout) return;
            try {
                app.emit("mcp-overflow-" + process_id, json{{"limit", kLineLimit}});
            } catch (...) {
                // as for a line: a failed emit is dropped
            }
        });
        std::string buffer(kReadBuffer, '\0');
        int errors_in_a_row = 0;
        for (;;) {
            std::string error;
            // A block may end anywhere, even inside a character; UTF-8 is checked on whole lines
            // later. Zero means the end of the output and a negative count a fault.
            auto n = pipe->read(buffer.data(), buffer.size(), error);
            if (n == 0) break;
            if (n < 0) {
                // A passing fault is retried after a pause; one that persists ends the reader rather than spin.
                if (++errors_in_a_row > 20) {
                    log::warn(kLogTarget, "[MCP] Output of {} unreadable: {}", process_id, error);
                    break;
                }
                // Twenty pauses of 50 ms allow about one second of unbroken failure; the 21st
                // error in a row ends the loop.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            // One good read clears the count, so scattered faults never add up to the limit.
            errors_in_a_row = 0;
            lines.feed(std::string_view(buffer.data(), std::size_t(n)), deliver);
        }
        // Reached after a persistent fault as well as at the normal end, so an unfinished last
        // line is still delivered. It must stay ahead of at_end, which then follows this pipe's
        // last event.
        lines.finish(deliver);
        if (at_end) {
            try {
                at_end();
            } catch (...) {
                // nothing is left to tell
            }
        }
    }).detach();
}

}  // namespace corvane::mcp

// Bench-only command: emits `count` events {seq: i} named `event` from one worker thread, then answers null.
#include "core/args.hpp"
#include "shared/command_context.hpp"

namespace corvane {

Result<json> bench_emit_events(CommandCall& call) {
    auto event = call.args.text("event");
    if (!event) return event.take_error();
    auto count = call.args.whole_number("count");
    if (!count) return count.take_error();
    for (std::uint64_t i = 0; i < *count; ++i) call.app.emit(*event, json{{"seq", i}});
    return json(nullptr);
}

}  // namespace corvane

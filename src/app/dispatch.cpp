/*
 * Looks a command up by name in one merged table and runs it on the calling thread, in a runtime
 * task or on a blocking thread, as its entry says. The table is built on first use and is not
 * changed afterwards, so lookups from several threads need no lock. run() turns the command's
 * result, or an exception from it, into an answer on the invocation's reply.
 */
#include "app/dispatch.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "commands/command_tables.hpp"
#include "core/log.hpp"
#include "core/runtime.hpp"
#include "shared/command_context.hpp"

namespace corvane {

#ifdef CORVANE_BENCH_COMMANDS
Result<json> bench_emit_events(CommandCall& call);
Result<json> bench_mark(CommandCall& call);
void bench_trace_command(std::string_view name);
#endif

namespace {

// `names` repeats the command names in the same order, so that command_names() can hand out one
// contiguous span.
struct Table {
    std::vector<Command> commands;  // sorted by name
    std::vector<std::string_view> names;
};

// Every area's entries, merged once and sorted for lookup. Two areas claiming one name is a build fault.
const Table& table() {
    static const Table merged = [] {
        Table t;
        for (CommandTable area : {storage_commands(), folder_commands(), document_commands(), local_fs_commands(),
                                  download_commands(), mcp_commands(), mission_commands()})
            t.commands.insert(t.commands.end(), area.begin(), area.end());
#ifdef CORVANE_BENCH_COMMANDS
        t.commands.push_back(Command{"bench_emit_events", RunOn::Task, bench_emit_events});
        t.commands.push_back(Command{"bench_mark", RunOn::Inline, bench_mark});
#endif
        // The sort must come first: adjacent_find sees equal names only when they are neighbours,
        // and find_command's binary search relies on the same order.
        std::sort(t.commands.begin(), t.commands.end(),
                  [](const Command& a, const Command& b) { return a.name < b.name; });
        auto twice = std::adjacent_find(t.commands.begin(), t.commands.end(),
                                        [](const Command& a, const Command& b) { return a.name == b.name; });
        if (twice != t.commands.end()) {
            std::fprintf(stderr, "command %.*s is in two tables\n", int(twice->name.size()), twice->name.data());
            std::abort();
        }
        for (const Command& c : t.commands) t.names.push_back(c.name);
        return t;
    }();
    return merged;
}

const Command* find_command(std::string_view name) {
    const auto& commands = table().commands;
    auto it = std::lower_bound(commands.begin(), commands.end(), name,
                               [](const Command& c, std::string_view n) { return c.name < n; });
    // lower_bound gives the first name not less than the one sought, which may be a different
    // command or the end.
    if (it == commands.end() || it->name != name) return nullptr;
    return &*it;
}

// Runs one command to its single answer. A stray exception becomes a rejection, never a crash.
void run(const Command& command, Invocation& inv) {
    try {
        Args args(command.name, inv.args);
        CommandCall call{args, inv.app};
        auto result = command.body(call);
        if (result) inv.reply->resolve(*result);
        else inv.reply->reject(json(result.error()));
    } catch (const std::exception& e) {
        log::warn("app_lib", "[Dispatch] {} stopped on an internal fault: {}", command.name, e.what());
        inv.reply->reject(json("内部错误: " + std::string(e.what())));
    } catch (...) {
        log::warn("app_lib", "[Dispatch] {} stopped on an internal fault", command.name);
        inv.reply->reject(json(std::string("内部错误")));
    }
}

}  // namespace

std::span<const std::string_view> command_names() { return table().names; }

bool dispatch_command(Invocation inv) {
#ifdef CORVANE_BENCH_COMMANDS
    bench_trace_command(inv.command);
#endif
    const Command* command = find_command(inv.command);
    if (!command) return false;
    // A known command without a reply is not run, yet it counts as handled.
    if (!inv.reply) return true;  // nobody to answer
    // Kept apart because `inv` is moved into the task's lambda, and the catch block below still
    // needs the reply after that.
    auto reply = inv.reply;
    try {
        switch (command->run_on) {
            case RunOn::Inline: run(*command, inv); break;
            // `command` points into the static table, so the task may hold the bare pointer. The
            // lambda is mutable because run() takes the invocation by non-const reference.
            case RunOn::Task: runtime::spawn([command, inv = std::move(inv)]() mutable { run(*command, inv); }); break;
            case RunOn::Blocking:
                runtime::spawn_blocking([command, inv = std::move(inv)]() mutable { run(*command, inv); });
                break;
        }
    } catch (const std::exception& e) {
        // The task could not even start (no threads left): answer instead of leaving the promise open.
        log::warn("app_lib", "[Dispatch] {} could not start: {}", command->name, e.what());
        reply->reject(json("内部错误: " + std::string(e.what())));
    }
    return true;
}

}  // namespace corvane

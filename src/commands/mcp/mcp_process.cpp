/*
 * Starts child processes, keeps them in a table by process id and writes JSON-RPC lines to their
 * input. spawn_process sets readers on a child's two output streams and then puts its record in
 * the table; the send functions look the record up, build one line and write it with a line feed
 * under the record's own lock. No reply is awaited here: send_request answers with just the id it
 * used. The table mutex is held for lookups and swaps, not for writes, and the retired flag
 * silences a record that has left the table.
 */
#include "commands/mcp/mcp_process.hpp"

#include <exception>

#include "commands/mcp/mcp_output.hpp"
#include "core/log.hpp"
#include "shared/command_context.hpp"

namespace corvane::mcp {

namespace {

// The request line's objects go out with their members sorted, whatever order the page gave them in.
using sorted_json = nlohmann::json;

// Rebuilds the value at all depths, because the target's object type keeps its keys in order:
// {"b":1,"a":2} becomes {"a":2,"b":1}. Arrays keep their order, since position carries meaning
// there.
sorted_json sorted(const json& value) {
    switch (value.type()) {
        case json::value_t::object: {
            sorted_json out = sorted_json::object();
            for (const auto& [key, member] : value.items()) out[key] = sorted(member);
            return out;
        }
        case json::value_t::array: {
            sorted_json out = sorted_json::array();
            for (const auto& element : value) out.push_back(sorted(element));
            return out;
        }
        case json::value_t::string: return value.get<std::string>();
        case json::value_t::boolean: return value.get<bool>();
        case json::value_t::number_integer: return value.get<std::int64_t>();
        // Kept apart from the signed case so that a number above the int64 range keeps its exact
        // digits.
        case json::value_t::number_unsigned: return value.get<std::uint64_t>();
        case json::value_t::number_float: return value.get<double>();
        // Null lands here, and so does any type without a case above.
        default: return nullptr;
    }
}

std::shared_ptr<MCPProcess> find(MCPProcessState& state, const std::string& process_id) {
    // The returned pointer shares ownership, so a record killed after this lookup stays valid
    // until the caller lets go of it. The table lock ends with this function, so a slow write to
    // one child does not hold up senders to another.
    std::lock_guard lock(state.mutex);
    auto it = state.processes.find(process_id);
    return it == state.processes.end() ? nullptr : it->second;
}

}  // namespace

std::string masked_argument_list(const std::vector<std::string>& args) {
    std::string out = "[";
    // Two arguments give ["***", "***"] and none gives []: the count shows, the lengths do not.
    for (std::size_t i = 0; i < args.size(); ++i) out += i ? ", \"***\"" : "\"***\"";
    return out + "]";
}

Result<std::string> request_line(std::uint64_t id, const std::string& method, const json& params) {
    try {
        // Null params are still written, so id 1 and method "ping" give
        // {"id":1,"jsonrpc":"2.0","method":"ping","params":null}.
        sorted_json line = {{"id", id}, {"jsonrpc", "2.0"}, {"method", method}, {"params", sorted(params)}};
        // dump throws on a string that is not valid UTF-8; the catch turns that into an error
        // result.
        return line.dump();
    } catch (const std::exception& e) {
        return fail("序列化请求失败: " + std::string(e.what()));
    }
}

Result<std::string> notification_line(const std::string& method, const json& params) {
    try {
        sorted_json line = {{"jsonrpc", "2.0"}, {"method", method}};
        // Unlike in a request line, null params leave the member out altogether.
        if (!params.is_null()) line["params"] = sorted(params);
        return line.dump();
    } catch (const std::exception& e) {
        return fail("序列化请求失败: " + std::string(e.what()));
    }
}

Result<std::string> response_line(const json& id, const json& result, const json& error) {
    try {
        sorted_json line = {{"id", sorted(id)}, {"jsonrpc", "2.0"}};
        // Exactly one of the two members goes out. With both values null the line carries
        // "result":null, so the child still gets an answer.
        if (error.is_null()) line["result"] = sorted(result);
        else line["error"] = sorted(error);
        return line.dump();
    } catch (const std::exception& e) {
        return fail("序列化请求失败: " + std::string(e.what()));
    }
}

Result<json> spawn_process(MCPProcessState& state, const AppHandle& app, const std::string& process_id,
                           const std::string& command, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env) {
    log::info(kLogTarget, "[MCP] Spawning: {} {}", command, masked_argument_list(args));
    std::string error;
    auto started = platform::start_child(platform::ChildSpec{command, args, env}, error);
    if (!started) return fail("启动进程失败: " + error);
    if (!started->process) return fail("获取 stdin 失败");
    if (!started->out) return fail("获取 stdout 失败");
    if (!started->err) return fail("获取 stderr 失败");

    auto process = std::make_shared<MCPProcess>();
    process->child = std::move(started->process);
    // The end of its output tells the page that no reply will come. Not for a record replaced or killed
    // meanwhile: the name may belong to a newer process by then.
    auto at_end = [weak = std::weak_ptr<MCPProcess>(process), app, process_id] {
        // Held weakly, so that a waiting reader does not keep a removed record and its child
        // alive.
        auto alive = weak.lock();
        if (!alive || alive->retired) return;
        app.emit("mcp-exit-" + process_id, exit_payload(alive->child->wait_exit(kExitWait)));
    };
    try {
        // The callback goes with the output reader alone, since replies come on that stream; the
        // end of the error stream says nothing about them.
        start_forwarding(std::move(started->out), process_id, true, app, at_end);
        start_forwarding(std::move(started->err), process_id, false, app);
    } catch (const std::exception& e) {
        // No reader, no replies: end the child rather than leave a server nobody hears.
        process->child->terminate();
        return fail("启动进程失败: " + std::string(e.what()));
    }

    std::shared_ptr<MCPProcess> replaced;
    {
        // Retiring the old record and storing the new one are one step under the table lock, so no
        // lookup falls between them. For a new id the slot starts out empty and there is nothing
        // to retire.
        std::lock_guard lock(state.mutex);
        auto& slot = state.processes[process_id];
        replaced = std::move(slot);
        if (replaced) replaced->retired = true;
        slot = process;
    }
    replaced.reset();  // released outside the table lock: the old child sees the end of its input
    log::info(kLogTarget, "[MCP] Process started successfully");
    return json(nullptr);
}

Result<json> send_request(MCPProcessState& state, const std::string& process_id, const std::string& method,
                          const json& params) {
    auto process = find(state, process_id);
    if (!process) return fail("进程不存在");
    // One lock covers taking the id and writing the line, so ids reach the child in ascending
    // order, starting with 1, and two lines cannot mix.
    std::lock_guard lock(process->lock);
    std::uint64_t id = ++process->request_id;  // used up even when the write fails
    CORVANE_TAKE(line, request_line(id, method, params));
    line += '\n';
    if (auto error = process->child->write_all(line, kWriteLimit)) return fail("发送请求失败: " + *error);
    json answer = json::object();
    answer["id"] = id;
    answer["jsonrpc"] = "2.0";
    return answer;
}

Result<json> send_notification(MCPProcessState& state, const std::string& process_id, const std::string& method,
                               const json& params) {
    auto process = find(state, process_id);
    if (!process) return fail("进程不存在");
    std::lock_guard lock(process->lock);
    CORVANE_TAKE(line, notification_line(method, params));
    line += '\n';
    if (auto error = process->child->write_all(line, kWriteLimit)) return fail("发送请求失败: " + *error);
    return json(nullptr);
}

Result<json> send_response(MCPProcessState& state, const std::string& process_id, const json& id, const json& result,
                           const json& error) {
    auto process = find(state, process_id);
    if (!process) return fail("进程不存在");
    // No counter is involved, so the line can be built before the record's lock is taken, unlike
    // in send_request.
    CORVANE_TAKE(line, response_line(id, result, error));
    line += '\n';
    std::lock_guard lock(process->lock);
    if (auto error_text = process->child->write_all(line, kWriteLimit)) return fail("发送请求失败: " + *error_text);
    return json(nullptr);
}

Result<json> kill_process(MCPProcessState& state, const std::string& process_id) {
    std::shared_ptr<MCPProcess> process;
    {
        std::lock_guard lock(state.mutex);
        auto it = state.processes.find(process_id);
        if (it == state.processes.end()) return fail("进程不存在");
        process = std::move(it->second);
        state.processes.erase(it);
        // Set before the terminate below: the kill ends the child's output, and the callback made
        // in spawn_process must find the flag to stay quiet.
        process->retired = true;
    }
    // Runs with neither the table lock nor the record's lock, so a kill does not queue behind a
    // write that may last up to kWriteLimit, 30 seconds.
    process->child->terminate();
    log::info(kLogTarget, "[MCP] Process {} killed", process_id);
    return json(nullptr);
}

}  // namespace corvane::mcp

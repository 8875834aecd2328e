// Table entries of the mcp area: MCP servers as child processes.
#include "commands/command_tables.hpp"
#include "commands/mcp/mcp_process.hpp"

namespace corvane {
namespace {

Result<MCPProcessState*> table_of(CommandCall& c) {
    auto state = c.app.state<MCPProcessState>();
    if (!state) return fail("进程不存在");
    return state.get();
}

Result<json> spawn_mcp_process(CommandCall& c) {
    CORVANE_TAKE(process_id, c.args.text("processId"));
    CORVANE_TAKE(command, c.args.text("command"));
    CORVANE_TAKE(args, c.args.text_list("args"));
    CORVANE_TAKE(env, c.args.text_map("envVars"));
    CORVANE_TAKE(state, table_of(c));
    return mcp::spawn_process(*state, c.app, process_id, command, args, env);
}

using Sender = Result<json> (*)(MCPProcessState&, const std::string&, const std::string&, const json&);

template <Sender send>
Result<json> send_line(CommandCall& c) {
    CORVANE_TAKE(process_id, c.args.text("processId"));
    CORVANE_TAKE(method, c.args.text("method"));
    CORVANE_TAKE(params, c.args.json_value("params"));
    CORVANE_TAKE(state, table_of(c));
    return send(*state, process_id, method, params);
}

Result<json> send_mcp_response(CommandCall& c) {
    CORVANE_TAKE(process_id, c.args.text("processId"));
    CORVANE_TAKE(id, c.args.json_value("id"));
    CORVANE_TAKE(result, c.args.json_value("result"));
    CORVANE_TAKE(error, c.args.json_value("error"));
    CORVANE_TAKE(state, table_of(c));
    return mcp::send_response(*state, process_id, id, result, error);
}

Result<json> kill_mcp_process(CommandCall& c) {
    CORVANE_TAKE(process_id, c.args.text("processId"));
    CORVANE_TAKE(state, table_of(c));
    return mcp::kill_process(*state, process_id);
}

// Writes run on threads of their own: a server that stops reading holds one thread up to the write
// limit, never a worker of the pool that the other commands need.
constexpr Command kCommands[] = {
    {"spawn_mcp_process", RunOn::Task, spawn_mcp_process},
    {"send_mcp_request", RunOn::Blocking, send_line<mcp::send_request>},
    {"send_mcp_notification", RunOn::Blocking, send_line<mcp::send_notification>},
    {"send_mcp_response", RunOn::Blocking, send_mcp_response},
    {"kill_mcp_process", RunOn::Task, kill_mcp_process},
};

}  // namespace

CommandTable mcp_commands() { return kCommands; }

}  // namespace corvane

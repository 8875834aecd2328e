// The MCP process host: starting servers as child processes, writing JSON-RPC lines to them, ending them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/result.hpp"
#include "platform/child_process.hpp"
#include "shared/app.hpp"

namespace corvane {

// One started child, shared by the table and by every request being written to it.
struct MCPProcess {
    std::unique_ptr<platform::ChildProcess> child;
    std::mutex lock;               // over the child's input and request_id, held while one line is written
    std::uint64_t request_id = 0;  // the last id used
    // Set when the record leaves the table (killed or replaced): its end is then nobody's news, however
    // long someone still holds it.
    std::atomic<bool> retired = false;
};

// The MCP process table: process id → process, under a blocking mutex.
struct MCPProcessState {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<MCPProcess>> processes;
};

namespace mcp {

inline constexpr const char* kLogTarget = "app_lib::commands::mcp";
// How long one line may wait for a child that takes in nothing before the write is given up.
inline constexpr std::chrono::milliseconds kWriteLimit{30'000};
// How long a child whose output has ended is given to end too before "mcp-exit-<id>" goes out without
// its exit status.
inline constexpr std::chrono::milliseconds kExitWait{2'000};

Result<json> spawn_process(MCPProcessState& state, const AppHandle& app, const std::string& process_id,
                           const std::string& command, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env);
// Writes one request line and answers {"id": n, "jsonrpc": "2.0"}.
Result<json> send_request(MCPProcessState& state, const std::string& process_id, const std::string& method,
                          const json& params);
// Writes one notification line (no id, so no reply is expected); answers null.
Result<json> send_notification(MCPProcessState& state, const std::string& process_id, const std::string& method,
                               const json& params);
// Writes the answer to a request the child sent: its `error` when that is not null, else its `result`.
Result<json> send_response(MCPProcessState& state, const std::string& process_id, const json& id, const json& result,
                           const json& error);
Result<json> kill_process(MCPProcessState& state, const std::string& process_id);

// The compact line, without its line feed; members of every object in ascending byte order of their keys.
Result<std::string> request_line(std::uint64_t id, const std::string& method, const json& params);
Result<std::string> notification_line(const std::string& method, const json& params);
Result<std::string> response_line(const json& id, const json& result, const json& error);

// The argument list as the spawn diagnostic shows it: list notation with every argument masked,
// since arguments can carry tokens.
std::string masked_argument_list(const std::vector<std::string>& args);

}  // namespace mcp
}  // namespace corvane

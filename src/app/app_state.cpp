/*
 * Fills the shared state with the process table, the scheduler slot and the key ring, and starts
 * the scheduler from a runtime task.
 */
#include "app/app_state.hpp"

#include "commands/mcp/mcp_process.hpp"
#include "commands/mission/scheduler_state.hpp"
#include "commands/storage/secret_key_ring.hpp"
#include "core/runtime.hpp"
#include "platform/known_folders.hpp"
#include "platform/secret_key_store.hpp"

namespace corvane {

void register_managed_state(ManagedState& state) {
    state.manage(std::make_shared<MCPProcessState>());
    state.manage(std::make_shared<SchedulerState>());
    std::unique_ptr<platform::SecretKeyStore> file;
    // With no default key file path, `file` stays null and is passed to the ring that way.
    if (auto path = platform::default_key_file()) file = platform::make_key_file_store(*path);
    state.manage(std::make_shared<SecretKeyRing>(platform::make_secret_service_key_store(), std::move(file),
                                                 default_keyring_marker()));
}

void setup_app(const AppHandle& app) {
    // Captured by value, as the task can outlive the caller's reference.
    runtime::spawn([app] { setup_scheduler(app); });
}

}  // namespace corvane

#include "app/app_state.hpp"

#include "commands/storage/secret_key_ring.hpp"
#include "core/log.hpp"
#include "core/runtime.hpp"
#include "platform/known_folders.hpp"
#include "platform/secret_key_store.hpp"
#include "scheduler/mission_scheduler.hpp"

namespace corvane {

void setup_scheduler(const AppHandle& app) {
    auto state = app.state<SchedulerState>();
    if (!state) return;
    auto created = MissionScheduler::create(app, state->clock, [](scheduler::Task task) {
        runtime::spawn(std::move(task));
    });
    if (!created) {
        log::info("app_lib", "[Scheduler] 调度器初始化失败: {}", created.error());
        settle_scheduler(*state, nullptr);
        return;
    }
    auto scheduler = std::move(*created);
    (void)scheduler->load_missions();  // no device is bound yet: init_scheduler takes up its missions
    (void)scheduler->start_scheduler();
    settle_scheduler(*state, std::move(scheduler));
    log::info("app_lib", "[Scheduler] 调度器初始化完成");
}

void register_managed_state(ManagedState& state) {
    state.manage(std::make_shared<MCPProcessState>());
    state.manage(std::make_shared<SchedulerState>());
    std::unique_ptr<platform::SecretKeyStore> file;
    if (auto path = platform::default_key_file()) file = platform::make_key_file_store(*path);
    state.manage(std::make_shared<SecretKeyRing>(platform::make_secret_service_key_store(), std::move(file),
                                                 default_keyring_marker()));
}

void setup_app(const AppHandle& app) {
    runtime::spawn([app] { setup_scheduler(app); });
}

}  // namespace corvane

// The managed state registered at start-up, and the setup hook.
#include <gtest/gtest.h>

#include "app/app_state.hpp"
#include "commands/mcp/mcp_process.hpp"
#include "commands/mission/scheduler_state.hpp"
#include "commands/storage/secret_key_ring.hpp"

namespace corvane {
namespace {

TEST(AppState, RegistersEmptyStateOnce) {
    ManagedState state;
    register_managed_state(state);
    auto mcp = state.get<MCPProcessState>();
    auto scheduler = state.get<SchedulerState>();
    ASSERT_TRUE(mcp);
    ASSERT_TRUE(scheduler);
    EXPECT_TRUE(mcp->processes.empty());
    EXPECT_FALSE(scheduler->scheduler);
    EXPECT_TRUE(state.get<SecretKeyRing>());
    // A second registration of one type is a programming error that stops the start-up.
    EXPECT_THROW(register_managed_state(state), std::logic_error);
}

TEST(AppState, SetupHookStartsTheSchedulerInTheBackground) {
    auto state = std::make_shared<ManagedState>();
    register_managed_state(*state);
    setup_app(AppHandle(state, nullptr));
    auto slot = state->get<SchedulerState>();
    std::unique_lock lock(slot->mutex);
    ASSERT_TRUE(slot->settled_changed.wait_for(lock, std::chrono::seconds(5), [&] { return slot->settled; }));
    EXPECT_TRUE(slot->scheduler);
}

}  // namespace
}  // namespace corvane

/*
 * Runs tasks either on a shared pool or on a detached thread of their own, both through
 * run_guarded.
 */
#include "core/runtime.hpp"

#include <algorithm>
#include <exception>
#include <thread>

#include <asio/post.hpp>

#include "core/log.hpp"

namespace corvane::runtime {

namespace {
// An exception leaving a detached thread's function would terminate the process, so everything is
// caught here.
void run_guarded(const std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& e) {
        log::warn("app_lib", "[Runtime] task ended by an exception: {}", e.what());
    } catch (...) {
        log::warn("app_lib", "[Runtime] task ended by an unknown exception");
    }
}
}  // namespace

// hardware_concurrency may answer 0 when unknown; the lower bound guarantees four workers.
asio::thread_pool& pool() {
    // Never destroyed: tasks may still run while the process exits.
    static auto* instance = new asio::thread_pool(std::max(4u, std::thread::hardware_concurrency()));
    return *instance;
}

void spawn(std::function<void()> task) {
    asio::post(pool(), [task = std::move(task)] { run_guarded(task); });
}

void spawn_blocking(std::function<void()> task) {
    // Detached, so the task must own or keep alive whatever it uses.
    std::thread([task = std::move(task)] { run_guarded(task); }).detach();
}

}  // namespace corvane::runtime

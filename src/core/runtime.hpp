// The asynchronous runtime: a multi-thread Asio pool made on first use, plus threads for long blocking work.
#pragma once

#include <functional>

#include <asio/thread_pool.hpp>

namespace corvane::runtime {

// The pool every command task runs on; created the first time anything asks for it.
asio::thread_pool& pool();

// Runs `task` on a pool worker. Nothing waits for it; an exception it throws is logged and dropped.
void spawn(std::function<void()> task);

// Runs `task` on a thread of its own, for work that blocks for long (dialogs), so the pool is never starved.
void spawn_blocking(std::function<void()> task);

}  // namespace corvane::runtime

/*
 * Runs a task on the thread that owns GLib's default main context; the heap copy lives until the
 * destroy notifier deletes it.
 */
#include <glib.h>

#include <memory>

#include "platform/main_loop.hpp"

namespace corvane::platform {

void run_on_main(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    // A caller already owning the context runs the task right here, before this returns.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace corvane::platform

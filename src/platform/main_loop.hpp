// Hands work to the GTK main thread from any thread.
#pragma once

#include <functional>

namespace corvane::platform {

// Runs `task` on the main loop's thread: at once when called there, else on a later turn of the loop,
// in the order of the calls.
void run_on_main(std::function<void()> task);

}  // namespace corvane::platform

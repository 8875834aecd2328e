// The process's start-up and its whole life: state, shell, dispatcher, setup hook, settings thread, event loop.
#pragma once

namespace corvane {

// Never returns: the process ends when the window is gone (status 0) or when the start-up fails (101).
// Takes the command line for `--automation`, `--scripted-dialogs=<file>` and the toolkit's own options.
[[noreturn]] void run(int argc, char** argv);

}  // namespace corvane

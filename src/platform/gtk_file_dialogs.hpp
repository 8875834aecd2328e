// The desktop's own file chooser behind the FileDialogs interface.
#pragma once

#include <memory>

#include "platform/file_dialogs.hpp"

namespace corvane::platform {

// Dialogs open on the GTK main thread, over the program's window; callers on other threads wait.
std::shared_ptr<FileDialogs> make_gtk_file_dialogs();

}  // namespace corvane::platform

// Opens an address (web, mail, telephone, file URI) with the user's default application for it.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace corvane::platform {

// Callable from any thread; never goes through a shell. `done` runs on the main thread once the
// application has been started (nullopt) or could not be (the desktop's error message).
void open_with_default_app(const std::string& uri, std::function<void(std::optional<std::string> error)> done);

// The same for a local file given by its path, as a double click in the file manager opens it.
void open_file_with_default_app(const std::string& path, std::function<void(std::optional<std::string> error)> done);

}  // namespace corvane::platform

// The framework's own "plugin:<plugin>|<command>" commands that the page uses: window, event, shell, app.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/event_listeners.hpp"
#include "platform/window.hpp"
#include "shared/app.hpp"

namespace corvane::platform {

struct AppIdentity {
    std::string name;
    std::string version;
    std::string identifier;
};

// nullopt when the address may be opened, else the refusal text.
using OpenCheck = std::function<std::optional<std::string>(std::string_view address)>;

class BuiltinCommands {
public:
    BuiltinCommands(WindowControls& window, EventListeners& listeners, AppIdentity identity, OpenCheck open_check);

    // `command` is the full name as invoked and has already passed the access check. Runs on the main
    // thread and answers through `reply` exactly once (the shell's open answers after the launch).
    void handle(std::string_view command, const json& args, const std::shared_ptr<Reply>& reply);

private:
    WindowControls& window_;
    EventListeners& listeners_;
    AppIdentity identity_;
    OpenCheck open_check_;
};

}  // namespace corvane::platform

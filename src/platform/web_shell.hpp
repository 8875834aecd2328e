// Runs the desktop side of the program: the one window with its web view, the page bridge and the event loop.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/app.hpp"

namespace corvane::platform {

struct ShellAsset {
    std::string bytes;
    std::string mime;
};

struct ShellSettings {
    std::string product_name;  // window title and the application's name
    std::string version;
    std::string identifier;  // application id; names the web view's profile folder
    std::string window_label;
    std::string start_path;  // path of the page inside the embedded assets, e.g. "index.html"
    int width = 0, height = 0, min_width = 0, min_height = 0;
    std::string bridge_token;  // the page's script proves with it that a message comes from our top frame
    // Injected into the top frame of our own page at document start, before the page's scripts, in order.
    std::vector<std::string> page_scripts;
    // URL patterns exempt from the web view's cross-origin checks.
    std::vector<std::string> cors_allowlist;
};

struct ShellHooks {
    // Own commands: false for an unknown name; otherwise owns the invocation and answers it once.
    std::function<bool(Invocation)> dispatch;
    std::function<std::optional<std::string>(std::string_view command, std::string_view window_label,
                                             std::string_view webview_label, bool local_origin)>
        check_access;
    // Answers a request path of our origin, still percent-encoded.
    std::function<ShellAsset(std::string_view path)> serve_asset;
    // nullopt when the shell may open the address, else the refusal text.
    std::function<std::optional<std::string>(std::string_view address)> validate_open;
    // Called once on the main thread after the window exists; a throw ends the start-up.
    std::function<void(const AppHandle&)> setup;
};

struct ShellOptions {
    bool automation = false;  // lets a WebDriver session drive the window
};

// The URI scheme and host of our own page.
inline constexpr std::string_view kScheme = "corvane";
inline constexpr std::string_view kHost = "localhost";
inline constexpr std::string_view kMessageHandler = "corvane";

// Sets the web view's process-wide switches from what the machine offers; call it before any other
// thread of the process starts, since it changes the environment the web view's processes inherit.
void prepare_web_shell();

// Takes the main thread until the window is gone; returns the exit status (0 after a normal close).
// `argc`/`argv` may hold the toolkit's own options.
int run_web_shell(int argc, char** argv, const ShellSettings& settings, ShellHooks hooks,
                  std::shared_ptr<ManagedState> state, ShellOptions options);

}  // namespace corvane::platform

/*
 * Brings the program up and ends the process when the shell returns, with the shell's status as
 * exit code. run() readies the random source, registers the shared state, starts a background
 * sweep of leftover files, builds the settings on a thread of their own and passes them with the
 * hooks to run_web_shell. The random source must come before the settings, because they contain a
 * token drawn from it. If the random source, the state registration or the settings fail, a
 * message goes to standard error and the process ends with status 101.
 */
#include "app/run.hpp"

#include <pthread.h>
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/acl.hpp"
#include "app/app_state.hpp"
#include "app/assets.hpp"
#include "app/dispatch.hpp"
#include "app/internals_script.hpp"
#include "app/shell_open.hpp"
#include "core/atomic_file.hpp"
#include "core/log.hpp"
#include "core/runtime.hpp"
#include "data_dir/data_dir.hpp"
#include "platform/gtk_file_dialogs.hpp"
#include "platform/scripted_dialogs.hpp"
#include "platform/web_shell.hpp"
#include "shared/settings.hpp"

namespace corvane {

#ifdef CORVANE_BENCH_COMMANDS
std::optional<std::string> bench_page_script();
#endif

namespace {

constexpr std::size_t kSettingsThreadStack = 8 * 1024 * 1024;

struct CommandLine {
    bool automation = false;
    std::optional<std::string> scripted_dialogs;
    // These are argv's own pointers, not copies, so argv has to outlive them.
    std::vector<char*> rest;  // for the toolkit, program name first
};

// Takes out the program's own options and leaves the others in order: "app --automation --foo"
// leaves "app" and "--foo". A repeated --scripted-dialogs replaces the earlier value, and one with
// nothing after '=' still counts as given.
CommandLine parse_command_line(int argc, char** argv) {
    CommandLine line;
    constexpr std::string_view kScripted = "--scripted-dialogs=";
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        // Index 0 is the program name and is passed on even if it reads like an option.
        if (i > 0 && arg == "--automation") line.automation = true;
        else if (i > 0 && arg.substr(0, kScripted.size()) == kScripted)
            line.scripted_dialogs = std::string(arg.substr(kScripted.size()));
        else line.rest.push_back(argv[i]);
    }
    line.rest.push_back(nullptr);
    return line;
}

[[noreturn]] void end_process(int status) {
    // Running tasks are cut off with the process: nothing waits for the runtime's workers.
    std::fflush(nullptr);
    // _Exit runs no destructors or atexit handlers and need not write out buffered output, hence
    // the flush before it.
    std::_Exit(status);
}

// Needs sodium_init() to have succeeded. 16 bytes give 32 hexadecimal digits, and the 33rd place
// holds the closing null; such digits pass the identifier check in internals_script.
std::string random_token() {
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

// Everything the shell is built from; assembled once from compiled-in constants.
struct AppContext {
    platform::ShellSettings settings;
    // Only a view of the table, so copying the context copies no file data.
    std::span<const EmbeddedAsset> assets;
};

AppContext build_app_context(std::span<const EmbeddedAsset> assets) {
    const auto& window = settings::kMainWindow;
    AppContext context;
    auto& s = context.settings;
    s.product_name = std::string(settings::kProductName);
    s.version = std::string(settings::kVersion);
    s.identifier = std::string(settings::kIdentifier);
    s.window_label = std::string(window.label);
    s.start_path = std::string(window.url);
    s.width = window.width;
    s.height = window.height;
    s.min_width = window.min_width;
    s.min_height = window.min_height;
    s.bridge_token = random_token();
    // The token must be set by now, since its value is written into the first script; the settings
    // and the script have to carry the same one.
    s.page_scripts = {internals_script(platform::kMessageHandler, s.bridge_token), std::string(shell_open_script())};
#ifdef CORVANE_BENCH_COMMANDS
    if (auto script = bench_page_script()) s.page_scripts.push_back(std::move(*script));
#endif
    for (auto pattern : settings::kCorsAllowlist) s.cors_allowlist.emplace_back(pattern);
    context.assets = assets;
    return context;
}

// Shared by two threads without a lock: the new thread writes it, and the starter reads it only
// after the join. An empty `context` means the build failed, with the reason in `failure`.
struct SettingsJob {
    std::span<const EmbeddedAsset> assets;
    std::optional<AppContext> context;
    std::string failure;
};

// Runs build_app_context on a short-lived thread with an 8 MiB stack and hands the context back.
AppContext build_on_settings_thread(std::span<const EmbeddedAsset> assets) {
    SettingsJob job{assets, std::nullopt, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The pthread calls return their error code instead of setting errno, so one `rc` carries a
    // failure of either step to the message below.
    int rc = pthread_attr_setstacksize(&attr, kSettingsThreadStack);
    pthread_t thread{};
    if (rc == 0)
        rc = pthread_create(
            &thread, &attr,
            [](void* data) -> void* {
                auto* job = static_cast<SettingsJob*>(data);
                // Linux allows 15 characters for a thread name; this one has 11.
                pthread_setname_np(pthread_self(), "app-context");
                // An exception leaving a thread's start function would terminate the program, so
                // it is turned into text for the starter to print.
                try {
                    job->context = build_app_context(job->assets);
                } catch (const std::exception& e) {
                    job->failure = e.what();
                } catch (...) {
                    job->failure = "unknown failure";
                }
                return nullptr;
            },
            &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s (os error %d)\n", std::strerror(rc), rc);
        end_process(101);
    }
    // `job` lives on this stack, so the thread must have finished before the function goes on.
    pthread_join(thread, nullptr);
    if (!job.context) {
        std::fprintf(stderr, "the generated application context panicked during its creation: %s\n",
                     job.failure.c_str());
        end_process(101);
    }
    return std::move(*job.context);
}

}  // namespace

void run(int argc, char** argv) {
    platform::prepare_web_shell();
    // A return of 1 means the library was already initialised, so only negative values are
    // failures.
    if (sodium_init() < 0) {
        std::fprintf(stderr, "failed to start: the random number source is unavailable\n");
        end_process(101);
    }
    CommandLine line = parse_command_line(argc, argv);

    // The builder's state: one value per type for the life of the process.
    auto state = std::make_shared<ManagedState>();
    try {
        register_managed_state(*state);
        // Both branches register under the interface type platform::FileDialogs, so code asking
        // for that type gets whichever was chosen.
        if (line.scripted_dialogs)
            state->manage<platform::FileDialogs>(std::make_shared<platform::ScriptedDialogs>(*line.scripted_dialogs));
        else state->manage<platform::FileDialogs>(platform::make_gtk_file_dialogs());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed to register the application state: %s\n", e.what());
        end_process(101);
    }

    // Temporary files of writes that a crash cut off; swept off the main thread so the start never waits for it.
    runtime::spawn_blocking([] {
        auto dir = get_data_dir();
        if (!dir) return;
        if (std::size_t removed = sweep_cut_off_writes(*dir))
            log::info("app_lib", "[Storage] Removed {} temporary files of interrupted writes", removed);
    });

    // The shell plugin (its page script and its open command), the dispatcher and the setup hook.
    platform::ShellHooks hooks;
    hooks.validate_open = [](std::string_view address) { return validate_open_path(address); };
    hooks.dispatch = [](Invocation inv) { return dispatch_command(std::move(inv)); };
    hooks.setup = [](const AppHandle& app) { setup_app(app); };

    AppContext context = build_on_settings_thread(embedded_assets());
    hooks.check_access = [](std::string_view command, std::string_view window, std::string_view webview, bool local) {
        return acl::check(command, window, webview, local);
    };
    // Captures the view of the asset table by value, so the hook does not depend on `context`.
    hooks.serve_asset = [assets = context.assets](std::string_view path) {
        ServedAsset served = serve_asset(assets, path);
        return platform::ShellAsset{std::move(served.bytes), std::move(served.mime)};
    };

    platform::ShellOptions options;
    options.automation = line.automation;
    // `rest` ends with a null pointer that is not an argument: with "app", "--foo" and the null in
    // it, the count passed is 3 - 1 = 2.
    const int status = platform::run_web_shell(static_cast<int>(line.rest.size()) - 1, line.rest.data(),
                                               context.settings, std::move(hooks), state, options);
    end_process(status);
}

}  // namespace corvane

// The WebKitGTK shell: profile, context, scheme, page scripts, policies, automation, window and loop.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/builtin_commands.hpp"
#include "platform/gobject_ptr.hpp"
#include "platform/gtk_window.hpp"
#include "platform/known_folders.hpp"
#include "platform/web_shell.hpp"
#include "platform/webkit_bridge.hpp"
#include "platform/webkit_scheme.hpp"

namespace corvane::platform {
namespace {

// Everything the running shell needs; lives until the process ends.
struct Shell {
    // A copy, so the strings stay valid for the callbacks that read them later.
    ShellSettings settings;
    ShellHooks hooks;
    ShellOptions options;
    std::string origin;  // "corvane://localhost"
    GObjectPtr<WebKitWebContext> context;
    WebKitWebView* view = nullptr;  // owned by the window
    std::unique_ptr<GtkShellWindow> window;
    // Null until run_web_shell attaches it. The load and command callbacks use it unchecked, so no
    // page may load before that.
    std::shared_ptr<WebBridge> bridge;
    std::unique_ptr<BuiltinCommands> builtins;
};

bool is_own_address(const Shell& shell, std::string_view uri) {
    if (uri.substr(0, shell.origin.size()) != shell.origin) return false;
    const std::string_view rest = uri.substr(shell.origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// Only our own origin is ever shown, in the top frame or in any other frame.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    const auto* shell = static_cast<const Shell*>(data);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            // A missing address becomes empty text, which fails the check below, so the navigation
            // is ignored.
            const std::string_view address = uri ? uri : "";
            if (is_own_address(*shell, address)) webkit_policy_decision_use(decision);
            else webkit_policy_decision_ignore(decision);
            // TRUE tells WebKit that the decision has been made here, for a refusal as well as for
            // a permitted navigation.
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: webkit_policy_decision_ignore(decision); return TRUE;
        // Other decisions, such as those on responses, are left to WebKit's default handling.
        default: return FALSE;
    }
}

// Returning no view means that a page's request for a new window opens nothing.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // Commit is the moment the new document takes over. In the earlier load stages the old one may
    // still be in place and still need its subscriptions.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<Shell*>(data)->bridge->document_committed();
}

// Ctrl with the wheel would zoom in some setups; the page never zooms.
gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
    // TRUE stops the event before the web view's own handler sees it; without Ctrl it passes on
    // and scrolls as usual.
    return (event->state & GDK_CONTROL_MASK) ? TRUE : FALSE;
}

void on_zoom_changed(GObject* view, GParamSpec*, gpointer) {
    // Setting the level raises this notification again, and the comparison ends the recursion: 1.2
    // is set to 1.0, the handler runs once more, finds 1.0 and does nothing.
    if (webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(view)) != 1.0)
        webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), 1.0);
}

// Files dragged in from other applications are taken by the host and go nowhere; drags inside the
// page (selected text and the like) stay the page's.
bool from_outside(GdkDragContext* context) { return gtk_drag_get_source_widget(context) == nullptr; }

gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
    if (!from_outside(context)) return FALSE;
    // An action of 0 tells the source that a drop here is refused. Returning TRUE then keeps the
    // web view's own drag handling out of it.
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
    return TRUE;
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
    if (!from_outside(context)) return FALSE;
    // Reports no success and no deletion, so the source application keeps its data even for a
    // move.
    gtk_drag_finish(context, FALSE, FALSE, time);
    return TRUE;
}

// The page asked to close (the automation session ends, or window.close()): the window goes, and with it the loop.
void on_view_close(WebKitWebView*, gpointer data) { static_cast<Shell*>(data)->window->close(); }

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    // The session gets the view that already exists and was built as controlled by automation; no
    // second one is made.
    return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, shell->settings.product_name.c_str());
    // The zeros stand for whatever sscanf cannot read: "1.4" gives 1, 4, 0, and text without a
    // leading number gives 0, 0, 0.
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(shell->settings.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // The session exists only from this signal on, so its own signal can't be connected any
    // earlier.
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), shell);
}

GObjectPtr<WebKitWebContext> make_context(Shell& shell) {
    // The web view's own profile (storage, cache) lives apart from the program's data directory.
    std::string profile;
    // With XDG_DATA_HOME unset, HOME "/home/u" and identifier "app.demo", this is
    // "/home/u/.local/share/app.demo". When no base folder is found the string stays empty, and
    // WebKit uses its default directories.
    if (auto base = local_data_folder()) profile = (*base / shell.settings.identifier).string();
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(
        profile.empty() ? webkit_website_data_manager_new(nullptr)
                        : webkit_website_data_manager_new("base-data-directory", profile.c_str(),
                                                          "base-cache-directory", profile.c_str(), nullptr));
    // A context's data manager is fixed at construction, so the profile has to be settled first.
    auto context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    register_asset_scheme(
        context.get(), std::string(kScheme), std::string(kHost),
        [serve = shell.hooks.serve_asset](std::string_view path) {
            ShellAsset served = serve(path);
            return AssetAnswer{std::move(served.bytes), std::move(served.mime)};
        },
        // The bridge is attached before the first page loads, so before any command request.
        [&shell](WebKitWebView* view, CommandPost post, PostFinish finish) {
            shell.bridge->take_post(view, std::move(post), std::move(finish));
        });
    if (shell.options.automation) {
        webkit_web_context_set_automation_allowed(context.get(), TRUE);
        g_signal_connect(context.get(), "automation-started", G_CALLBACK(on_automation_started), &shell);
    }
    return context;
}

GObjectPtr<WebKitUserContentManager> make_content(const Shell& shell) {
    auto content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    const std::string own_pages = shell.origin + "/*";
    const char* allow[] = {own_pages.c_str(), nullptr};
    for (const auto& source : shell.settings.page_scripts) {
        // Injection at document start puts these scripts ahead of the page's own, so what they set
        // up is there when the page's code first runs.
        WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(content.get(), script);
        webkit_user_script_unref(script);
    }
    return content;
}

WebKitWebView* make_view(Shell& shell, WebKitUserContentManager* content) {
    auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    // Test runs read the page's console from the program's output.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), shell.options.automation);
    // The context, content manager and automation flag can be given only at construction, hence
    // g_object_new with properties. The new widget's reference is floating until a container takes
    // it, which happens when run_web_shell puts the view into the window.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", shell.context.get(), "user-content-manager", content, "settings",
        settings.get(), "is-controlled-by-automation", shell.options.automation ? TRUE : FALSE, nullptr));
    std::vector<const gchar*> allowlist;
    for (const auto& pattern : shell.settings.cors_allowlist) allowlist.push_back(pattern.c_str());
    // The list ends at the null pointer, so an empty allowlist is still a valid array. The
    // pointers before it borrow from the settings' strings.
    allowlist.push_back(nullptr);
    webkit_web_view_set_cors_allowlist(view, allowlist.data());
    // The handlers keep the Shell's address, so the object must neither move nor be freed while
    // the view exists.
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
    g_signal_connect(view, "create", G_CALLBACK(on_create), &shell);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &shell);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), &shell);
    g_signal_connect(view, "scroll-event", G_CALLBACK(on_scroll), nullptr);
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(on_zoom_changed), nullptr);
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
    return view;
}

}  // namespace

// Must run before WebKit starts its helper processes, since they inherit the environment as it is
// at that moment.
void prepare_web_shell() {
    // Without a GPU, GL is Mesa's software rasterizer, which compiles every drawing program anew with LLVM
    // in each start: the first frames then wait for the compiler. Skia's own CPU painter needs none.
    // A choice made in the environment is kept.
    bool gpu = false;
    std::error_code ec;
    // The error-code overloads keep a missing or unreadable /dev/dri from throwing: `ec` is set,
    // the body doesn't run and `gpu` stays false.
    for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Names such as "renderD128" or "card0" count as a GPU; other entries, such as "by-path",
        // do not.
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) gpu = true;
    }
    if (!gpu) setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
}

// Builds the shell in order of dependence: context, view, bridge, window, built-in commands, and
// only then the first page. Returns 0 after the loop ends, or 101 when no display opens or the
// setup hook throws.
int run_web_shell(int argc, char** argv, const ShellSettings& settings, ShellHooks hooks,
                  std::shared_ptr<ManagedState> state, ShellOptions options) {
    // The window's class (the desktop file's StartupWMClass) and the Wayland app id follow these.
    g_set_prgname(settings.identifier.c_str());
    g_set_application_name(settings.product_name.c_str());
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "failed to set up the window: no display could be opened\n");
        return 101;
    }
    // GDK's default class is the program name with its first letter in upper case; this keeps the
    // identifier exactly as written.
    gdk_set_program_class(settings.identifier.c_str());

    // Not deleted on any path, because signal handlers and the scheme callbacks hold its address.
    // `hooks` is moved from here, so later steps must use shell->hooks. The empty members are
    // filled in below.
    auto* shell =
        new Shell{settings, std::move(hooks), options, std::string(kScheme) + "://" + std::string(kHost), {}, nullptr,
                  nullptr,  nullptr,          nullptr};
    // Stored before make_view runs, which reads it from the Shell.
    shell->context = make_context(*shell);
    auto content = make_content(*shell);
    shell->view = make_view(*shell, content.get());

    // One window holds one web view, so the same label serves for both.
    BridgeConfig bridge_config{std::string(kMessageHandler), settings.bridge_token, shell->origin,
                               settings.window_label,        settings.window_label, shell->hooks.check_access,
                               shell->hooks.dispatch};
    shell->bridge = WebBridge::attach(shell->view, content.get(), std::move(bridge_config), std::move(state));

    shell->window = std::make_unique<GtkShellWindow>(
        WindowOptions{settings.product_name, settings.width, settings.height, settings.min_width, settings.min_height});
    shell->window->set_content(GTK_WIDGET(shell->view));
    // Works on the window and on the bridge's listeners, so both have to exist by now.
    shell->builtins = std::make_unique<BuiltinCommands>(
        *shell->window, shell->bridge->listeners(),
        AppIdentity{settings.product_name, settings.version, settings.identifier}, shell->hooks.validate_open);
    // Until this call the bridge's window and built-in commands are null, so it comes before the
    // first load.
    shell->bridge->set_window(shell->window.get(), shell->builtins.get());

    std::string start = settings.start_path;
    if (!start.empty() && start.front() == '/') start.erase(0, 1);
    // Only starts the load; its signals and the page's requests are handled when the main loop
    // runs.
    webkit_web_view_load_uri(shell->view, (shell->origin + "/" + start).c_str());
    shell->window->show();

    try {
        // Runs after the bridge and window are complete, so the hook gets a usable app handle, and
        // before the loop, so a failure can still end the start with an exit code. An empty hook
        // is skipped.
        if (shell->hooks.setup) shell->hooks.setup(shell->bridge->app());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed to run the setup hook: %s\n", e.what());
        return 101;
    }

    // Blocks until the loop is quit, which closing the only window brings about.
    gtk_main();
    return 0;
}

}  // namespace corvane::platform

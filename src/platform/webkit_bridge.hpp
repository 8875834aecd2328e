// Carries the page's commands to the host, and answers and events back to the page, always as data.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/builtin_commands.hpp"
#include "platform/event_listeners.hpp"
#include "platform/webkit_scheme.hpp"
#include "shared/app.hpp"

namespace corvane::platform {

// False for a name it does not know; otherwise it owns the invocation and answers it once.
using Dispatch = std::function<bool(Invocation)>;

struct BridgeConfig {
    std::string handler_name;  // window.webkit.messageHandlers.<name>
    std::string token;         // known only to the injected script of our own top frame
    std::string origin;        // "<scheme>://localhost"
    std::string window_label;
    std::string webview_label;
    AccessCheck check_access;
    Dispatch dispatch;
};

class WebBridge final : public EventSink, public std::enable_shared_from_this<WebBridge> {
public:
    // Registers the message handler on `content` and wires the bridge to `view`.
    static std::shared_ptr<WebBridge> attach(WebKitWebView* view, WebKitUserContentManager* content,
                                             BridgeConfig config, std::shared_ptr<ManagedState> state);
    ~WebBridge() override;

    void set_window(WindowControls* window, BuiltinCommands* builtins);
    const AppHandle& app() const { return app_; }
    EventListeners& listeners() { return listeners_; }

    // Any thread. Events reach the page in the order they were emitted, batched per main-loop turn.
    void emit(const std::string& event, const json& payload) override;

    // Main thread: a command whose large text argument came as the body of a POST on our scheme. It goes
    // through the same access check and dispatch as a script message and is answered with the same outcome.
    void take_post(WebKitWebView* view, CommandPost post, PostFinish finish);

    // Main thread: a new document replaced the old one; its subscriptions and waiting poll go with it.
    void document_committed();

    struct Waiting;  // a page message whose reply is kept for later

private:
    WebBridge(WebKitWebView* view, BridgeConfig config);
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self);
    void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);
    void invoke(json message, bool local, const std::shared_ptr<Reply>& reply);
    bool from_own_page(const json& message) const;
    bool showing_own_page(WebKitWebView* view) const;
    void run_command(const std::string& command, json args, const std::shared_ptr<Reply>& reply);
    void flush_events();

    WebKitWebView* view_;
    BridgeConfig config_;
    AppHandle app_;
    WindowControls* window_ = nullptr;
    BuiltinCommands* builtins_ = nullptr;
    EventListeners listeners_;

    std::mutex events_mutex_;
    std::vector<std::string> queued_;  // JSON text of each event item, in emission order
    bool flush_scheduled_ = false;
    std::unique_ptr<Waiting> poll_;  // main thread only
};

}  // namespace corvane::platform

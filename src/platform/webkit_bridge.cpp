#include "platform/webkit_bridge.hpp"

#include <atomic>
#include <cstdio>
#include <utility>

#include "platform/jsc_json.hpp"
#include "platform/main_loop.hpp"

namespace corvane::platform {

// The page's answers travel as the text of the reply's error message, never as a script value: WebKit
// turns a reply value into data in a script context of its own, which it drops and makes anew after a few
// idle seconds, so a value we made earlier would belong to another VM (and crashed JavaScriptCore).
// The text opens with the mark and one letter: 'v' resolves with the string after it, 'j' with its
// JSON, 'V' and 'J' reject the same way.
constexpr char kAnswerMark = '\x01';

// A page message whose reply is answered later, on the main thread.
struct WebBridge::Waiting {
    WebKitScriptMessageReply* reply;

    explicit Waiting(WebKitScriptMessageReply* r) : reply(webkit_script_message_reply_ref(r)) {}
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
    // Unanswered, WebKit answers the page's promise with undefined.
    ~Waiting() { webkit_script_message_reply_unref(reply); }

    // `text` is a whole answer: mark, letter, body; valid UTF-8 without NUL, as WebKit reads a C string.
    void answer(const std::string& text) { webkit_script_message_reply_return_error_message(reply, text.c_str()); }
};

namespace {

// JSON text after `prefix`. A large string answer (a file's text) is written into room reserved up front:
// grown by doubling, its text would briefly need three times its size.
std::string dump(const json& value, std::string prefix = {}) {
    if (value.is_string()) {
        const auto size = value.get_ref<const std::string&>().size();
        prefix.reserve(prefix.size() + size + size / 16 + 16);
    }
    nlohmann::detail::serializer<json> serializer(nlohmann::detail::output_adapter<char>(prefix), ' ',
                                                  json::error_handler_t::replace);
    serializer.dump(value, false, false, 0);
    return prefix;
}

std::string answer_text(bool ok, const json& value) {
    // Checked UTF-8 strings without NUL go across as they are; JSON text escapes NUL and replaces any
    // invalid sequence.
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.find('\0') == std::string::npos &&
            g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
            std::string answer;
            answer.reserve(text.size() + 2);
            answer += kAnswerMark;
            answer += ok ? 'v' : 'V';
            answer += text;
            return answer;
        }
    }
    return dump(value, std::string{kAnswerMark, ok ? 'j' : 'J'});
}

constexpr const char* kUnanswered = "命令未返回结果";

// Takes the first answer (or, destroyed unanswered, the unanswered text) and hands it on once.
class OnceReply : public Reply {
public:
    ~OnceReply() override = default;
    void resolve(const json& value) override {
        if (!answered_.exchange(true)) deliver(true, value);
    }
    void reject(const json& error) override {
        if (!answered_.exchange(true)) deliver(false, error);
    }

protected:
    // Derived destructors call this: by then deliver() of the base would be gone.
    void answer_if_unanswered() {
        if (!answered_.exchange(true)) deliver(false, kUnanswered);
    }

private:
    // Prepared on the calling thread, so a large answer costs the main thread only the hand-over.
    virtual void deliver(bool ok, const json& value) = 0;

    std::atomic<bool> answered_{false};
};

class PageReply final : public OnceReply {
public:
    explicit PageReply(std::shared_ptr<WebBridge::Waiting> waiting) : waiting_(std::move(waiting)) {}
    ~PageReply() override { answer_if_unanswered(); }

private:
    void deliver(bool ok, const json& value) override {
        run_on_main([waiting = std::move(waiting_), text = answer_text(ok, value)] { waiting->answer(text); });
    }

    std::shared_ptr<WebBridge::Waiting> waiting_;
};

class PostReply final : public OnceReply {
public:
    explicit PostReply(PostFinish finish) : finish_(std::move(finish)) {}
    ~PostReply() override { answer_if_unanswered(); }

private:
    void deliver(bool ok, const json& value) override {
        run_on_main([finish = std::move(finish_), answer = PostAnswer{ok, dump(value)}]() mutable {
            finish(std::move(answer));
        });
    }

    PostFinish finish_;
};

}  // namespace

WebBridge::WebBridge(WebKitWebView* view, BridgeConfig config) : view_(view), config_(std::move(config)) {}

WebBridge::~WebBridge() = default;

std::shared_ptr<WebBridge> WebBridge::attach(WebKitWebView* view, WebKitUserContentManager* content,
                                             BridgeConfig config, std::shared_ptr<ManagedState> state) {
    std::shared_ptr<WebBridge> bridge(new WebBridge(view, std::move(config)));
    bridge->app_ = AppHandle(std::move(state), bridge);
    const std::string signal = "script-message-with-reply-received::" + bridge->config_.handler_name;
    // The bridge lives as long as the process: the signal keeps a plain pointer.
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), bridge.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content, bridge->config_.handler_name.c_str(), nullptr);
    return bridge;
}

void WebBridge::set_window(WindowControls* window, BuiltinCommands* builtins) {
    window_ = window;
    builtins_ = builtins;
}

gboolean WebBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self) {
    // Nothing may unwind into the toolkit's signal emission.
    try {
        static_cast<WebBridge*>(self)->handle_message(value, reply);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "page message dropped: %s\n", e.what());
    }
    return TRUE;
}

// Our top frame carries the token only its injected script knows, and the view must be showing our origin.
bool WebBridge::from_own_page(const json& message) const {
    auto token = message.find("token");
    if (token == message.end() || !token->is_string() || token->get_ref<const std::string&>() != config_.token)
        return false;
    return showing_own_page(view_);
}

void WebBridge::handle_message(JSCValue* value, WebKitScriptMessageReply* raw_reply) {
    auto waiting = std::make_shared<Waiting>(raw_reply);
    json message = json_from_jsc(value).value_or(json());
    if (!message.is_object()) {
        waiting->answer(answer_text(false, "malformed message"));
        return;
    }
    const bool local = from_own_page(message);
    const auto kind_it = message.find("kind");
    const std::string kind = kind_it != message.end() && kind_it->is_string() ? kind_it->get<std::string>() : "";

    if (kind == "poll") {
        if (!local)
            return waiting->answer(answer_text(false, "events are delivered to the application's own page only"));
        poll_ = std::make_unique<Waiting>(raw_reply);
        flush_events();
        return;
    }
    if (kind == "drag") {
        const auto clicks = message.find("clicks");
        if (local && window_)
            window_->drag_region_pressed(clicks != message.end() && clicks->is_number_integer() ? clicks->get<int>()
                                                                                                : 1);
        return waiting->answer(answer_text(true, nullptr));
    }
    invoke(std::move(message), local, std::make_shared<PageReply>(std::move(waiting)));
}

void WebBridge::invoke(json message, bool local, const std::shared_ptr<Reply>& reply) {
    auto cmd_it = message.find("cmd");
    if (cmd_it == message.end() || !cmd_it->is_string())
        return reply->reject("Command " + (cmd_it == message.end() ? std::string("undefined") : dump(*cmd_it)) +
                             " not found");
    const std::string command = cmd_it->get<std::string>();
    auto args_it = message.find("args");
    json args = args_it == message.end() ? json::object() : std::move(*args_it);

    if (auto refusal = config_.check_access(command, config_.window_label, config_.webview_label, local))
        return reply->reject(*refusal);
    run_command(command, std::move(args), reply);
}

void WebBridge::run_command(const std::string& command, json args, const std::shared_ptr<Reply>& reply) {
    try {
        if (command.rfind("plugin:", 0) == 0) {
            if (!builtins_) return reply->reject("Command " + command + " not found");
            return builtins_->handle(command, args, reply);
        }
        if (!config_.dispatch(Invocation{command, std::move(args), reply, app_}))
            reply->reject("Command " + command + " not found");
    } catch (const std::exception& e) {
        reply->reject(std::string(e.what()));
    }
}

bool WebBridge::showing_own_page(WebKitWebView* view) const {
    const char* uri = webkit_web_view_get_uri(view);
    const std::string prefix = config_.origin + "/";
    return uri && std::string_view(uri).substr(0, prefix.size()) == prefix;
}

void WebBridge::take_post(WebKitWebView* view, CommandPost post, PostFinish finish) {
    auto reply = std::make_shared<PostReply>(std::move(finish));
    post.from_own_view = view == view_ && showing_own_page(view);
    const std::string command = post.command;
    PostDecision decision = decide_command_post(
        std::move(post),
        PostPolicy{config_.origin, config_.token, config_.check_access, config_.window_label, config_.webview_label});
    if (decision.refusal) return reply->reject(*decision.refusal);
    run_command(command, std::move(decision.args), reply);
}

void WebBridge::emit(const std::string& event, const json& payload) {
    auto targets = listeners_.targets(event);
    if (targets.empty()) return;
    std::string item = "{\"e\":" + dump(event) + ",\"p\":" + dump(payload) + ",\"h\":[";
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (i) item += ',';
        item += '[' + std::to_string(targets[i].first) + ',' + std::to_string(targets[i].second) + ']';
    }
    item += "]}";
    {
        std::lock_guard lock(events_mutex_);
        queued_.push_back(std::move(item));
        if (flush_scheduled_) return;
        flush_scheduled_ = true;
    }
    run_on_main([self = shared_from_this()] { self->flush_events(); });
}

void WebBridge::flush_events() {
    std::vector<std::string> batch;
    {
        std::lock_guard lock(events_mutex_);
        flush_scheduled_ = false;
        // Without a waiting poll the events stay queued; the page's next poll takes them.
        if (!poll_ || queued_.empty()) return;
        batch.swap(queued_);
    }
    std::size_t size = 4;
    for (const auto& item : batch) size += item.size() + 1;
    std::string text;
    text.reserve(size);
    text += kAnswerMark;
    text += 'j';
    text += '[';
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (i) text += ',';
        text += batch[i];
    }
    text += ']';
    auto poll = std::move(poll_);
    poll->answer(text);
}

void WebBridge::document_committed() {
    listeners_.clear();
    poll_.reset();
    std::lock_guard lock(events_mutex_);
    queued_.clear();
}

}  // namespace corvane::platform

// Commands whose one large text argument comes as the body of a POST on our own scheme instead of inside
// a script message: what such a request may do, decided apart from the web view so it can be checked alone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"

namespace corvane::platform {

// nullopt when the command may run, else the refusal text.
using AccessCheck = std::function<std::optional<std::string>(std::string_view command, std::string_view window_label,
                                                             std::string_view webview_label, bool local_origin)>;

// "<scheme>://<host>" + this + "<command>" is the address of the route.
inline constexpr std::string_view kCommandPostPath = "/.corvane/invoke/";
// The request header holding the command's other arguments: a JSON object, percent-encoded.
inline constexpr const char* kCommandArgsHeader = "X-Corvane-Args";
// The request header holding the bridge token, which only the injected script of our top frame knows.
inline constexpr const char* kCommandTokenHeader = "X-Corvane-Token";
// The answer header: "ok" when the body is the command's value, "error" when it is its error.
inline constexpr const char* kCommandOutcomeHeader = "X-Corvane-Outcome";

// The argument a command takes from the body; empty for a command that may not come this way.
std::string_view command_body_argument(std::string_view command);
// A command that comes without a body (every argument in the header) so that its answer, which may be
// large, leaves as the response's body.
bool command_answers_as_body(std::string_view command);

struct CommandPost {
    std::string command;
    std::string origin;          // the Origin header: WebKit sends none for a request of our own page
    std::string token;           // the token header
    bool from_own_view = false;  // the asking web view is ours and shows our page
    std::string args;            // the arguments header, still percent-encoded
    std::string body;
    bool body_is_text = false;  // command_body_is_text(body), found where the body was read
};

// UTF-8 as a JSON string may hold it (U+0000 included). Costs a pass over the body: call it off the main thread.
bool command_body_is_text(std::string_view body);

struct PostDecision {
    std::optional<std::string> refusal;  // set: reject with this text, dispatch nothing
    json args;                           // else: the invocation's arguments, the body among them
};

struct PostPolicy {
    std::string_view origin;  // "<scheme>://localhost"
    std::string_view token;
    const AccessCheck& check;
    std::string_view window_label;
    std::string_view webview_label;
};

// Same permission list and texts as the script channel: a request is our page's when it comes from our
// view showing our page, carries the token and names no foreign origin; any other is refused by the access
// check. A body that is not UTF-8 gets the command's own text for an argument that is not text.
PostDecision decide_command_post(CommandPost post, const PostPolicy& policy);

}  // namespace corvane::platform

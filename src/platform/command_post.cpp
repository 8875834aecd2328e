#include "platform/command_post.hpp"

#include <glib.h>

#include <array>
#include <cstring>
#include <memory>

namespace corvane::platform {
namespace {

struct BodyCommand {
    std::string_view command;
    std::string_view argument;
};

constexpr std::array<BodyCommand, 1> kBodyCommands{{{"save_data", "value"}}};

// Commands whose answer may be too large for a script message's reply: they come with no body, and their
// answer leaves as the response's body, which the web view streams instead of copying it as a value.
constexpr std::array<std::string_view, 1> kAnswerCommands{{"read_local_file"}};

std::optional<json> decode_args(const std::string& header) {
    if (header.empty()) return json::object();
    std::unique_ptr<char, decltype(&g_free)> text(g_uri_unescape_string(header.c_str(), nullptr), g_free);
    if (!text) return std::nullopt;
    json args = json::parse(text.get(), nullptr, false);
    if (!args.is_object()) return std::nullopt;
    return args;
}

}  // namespace

// g_utf8_validate counts U+0000 as an end, so the text is checked between them.
bool command_body_is_text(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto nul = bytes.find('\0');
        const auto part = bytes.substr(0, nul);
        if (!g_utf8_validate(part.data(), static_cast<gssize>(part.size()), nullptr)) return false;
        if (nul == std::string_view::npos) break;
        bytes.remove_prefix(nul + 1);
    }
    return true;
}

bool command_answers_as_body(std::string_view command) {
    for (const auto& entry : kAnswerCommands)
        if (entry == command) return true;
    return false;
}

std::string_view command_body_argument(std::string_view command) {
    for (const auto& entry : kBodyCommands)
        if (entry.command == command) return entry.argument;
    return {};
}

PostDecision decide_command_post(CommandPost post, const PostPolicy& policy) {
    const bool local = post.from_own_view && !policy.token.empty() && post.token == policy.token &&
                       (post.origin.empty() || post.origin == policy.origin);
    if (auto refusal = policy.check(post.command, policy.window_label, policy.webview_label, local))
        return {std::move(refusal), {}};
    const std::string_view argument = command_body_argument(post.command);
    const bool answers_as_body = argument.empty() && command_answers_as_body(post.command);
    if (argument.empty() && !answers_as_body) return {"Command " + post.command + " not found", {}};
    auto args = decode_args(post.args);
    if (!args) return {std::string("malformed message"), {}};
    if (answers_as_body) return {std::nullopt, std::move(*args)};
    if (!post.body_is_text)
        return {"invalid args `" + std::string(argument) + "` for command `" + post.command +
                    "`: stream did not contain valid UTF-8",
                {}};
    (*args)[std::string(argument)] = std::move(post.body);
    return {std::nullopt, std::move(*args)};
}

}  // namespace corvane::platform

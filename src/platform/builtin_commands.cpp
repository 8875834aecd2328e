/*
 * Answers the page's window, event, shell and app commands on the host side. handle splits the
 * full name into a plugin and a command, checks the arguments that command needs, then calls the
 * window, the listeners or the opener and settles the reply. The argument helpers return a
 * rejection text or nullopt and write their output only on success, so a failed check ends the
 * command before it has any effect. Opening an address is answered from the opener's callback; the
 * other commands are answered before handle returns.
 */
#include "platform/builtin_commands.hpp"

#include <cctype>
#include <limits>

#include "platform/opener.hpp"

namespace corvane::platform {
namespace {

std::string invalid_args(std::string_view key, std::string_view command, const std::string& detail) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + detail;
}

std::string missing(std::string_view key, std::string_view command) {
    return invalid_args(key, command, "command " + std::string(command) + " missing required key " + std::string(key));
}

// The pointer leads into args and is good only while args lives. Arguments that are not an object
// count as having no keys, so they are reported as a missing key; a key holding null is found and
// fails the type check instead.
const json* field(const json& args, const char* key) {
    if (!args.is_object()) return nullptr;
    auto it = args.find(key);
    return it == args.end() ? nullptr : &*it;
}

std::string type_name(const json& value) {
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case json::value_t::string: return "string " + value.dump();
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
        case json::value_t::number_float: return "floating point `" + value.dump() + "`";
        case json::value_t::array: return "sequence";
        case json::value_t::object: return "map";
        default: return "value";
    }
}

// A required string argument, or the rejection text.
std::optional<std::string> take_string(const json& args, const char* key, std::string_view command, std::string* out) {
    const json* v = field(args, key);
    if (!v) return missing(key, command);
    if (!v->is_string()) return invalid_args(key, command, "invalid type: " + type_name(*v) + ", expected a string");
    *out = v->get<std::string>();
    return std::nullopt;
}

std::optional<std::string> take_id(const json& args, const char* key, std::string_view command, std::uint32_t* out) {
    const json* v = field(args, key);
    if (!v) return missing(key, command);
    // The range is tested on the 64-bit value before the narrowing get, so 4294967296 is refused
    // rather than wrapped to 0. A negative number fails the lower bound, and 1.0 fails because it
    // is a float.
    const bool fits = v->is_number_unsigned()  ? v->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()
                      : v->is_number_integer() ? v->get<std::int64_t>() >= 0 &&
                                                     v->get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max()
                                               : false;
    if (!fits) return invalid_args(key, command, "invalid type: " + type_name(*v) + ", expected u32");
    *out = v->get<std::uint32_t>();
    return std::nullopt;
}

// Event names are plain identifiers (the page builds "mcp-response-<id>" and the like).
bool valid_event_name(const std::string& name) {
    if (name.empty()) return false;
    // The unsigned type matters: isalnum is undefined for negative values other than EOF, which
    // bytes above 127 would give where char is signed.
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
    return true;
}

}  // namespace

// The window and the listeners are kept by reference and must outlive this object; the identity
// and the check are owned.
BuiltinCommands::BuiltinCommands(WindowControls& window, EventListeners& listeners, AppIdentity identity,
                                 OpenCheck open_check)
    : window_(window), listeners_(listeners), identity_(std::move(identity)), open_check_(std::move(open_check)) {}

void BuiltinCommands::handle(std::string_view command, const json& args, const std::shared_ptr<Reply>& reply) {
    std::string_view name = command;
    // "plugin:window|close" becomes plugin window and command close. A name without a bar leaves
    // the plugin empty, matches no branch and ends in the not-found rejection.
    if (name.substr(0, 7) == "plugin:") name.remove_prefix(7);
    const auto bar = name.find('|');
    const std::string_view plugin = bar == std::string_view::npos ? std::string_view{} : name.substr(0, bar);
    const std::string_view cmd = bar == std::string_view::npos ? name : name.substr(bar + 1);

    if (plugin == "window") {
        if (cmd == "minimize") return window_.minimize(), reply->resolve(nullptr);
        if (cmd == "toggle_maximize") return window_.toggle_maximize(), reply->resolve(nullptr);
        // Answer first: closing the window ends the process.
        if (cmd == "close") return reply->resolve(nullptr), window_.close();
    } else if (plugin == "event") {
        // Nothing is registered until the event name and the handler id have both passed.
        if (cmd == "listen") {
            std::string event;
            std::uint32_t handler = 0;
            if (auto e = take_string(args, "event", cmd, &event)) return reply->reject(*e);
            if (!valid_event_name(event))
                return reply->reject(invalid_args(
                    "event", cmd, "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."));
            if (auto e = take_id(args, "handler", cmd, &handler)) return reply->reject(*e);
            return reply->resolve(listeners_.listen(event, handler));
        }
        if (cmd == "unlisten") {
            std::string event;
            std::uint32_t id = 0;
            if (auto e = take_string(args, "event", cmd, &event)) return reply->reject(*e);
            if (auto e = take_id(args, "eventId", cmd, &id)) return reply->reject(*e);
            listeners_.unlisten(event, id);
            return reply->resolve(nullptr);
        }
    } else if (plugin == "shell") {
        if (cmd == "open") {
            std::string path;
            if (auto e = take_string(args, "path", cmd, &path)) return reply->reject(*e);
            // The check runs before the launch, and its refusal text goes to the page unchanged.
            if (auto refusal = open_check_(path)) return reply->reject(*refusal);
            // The callback holds its own share of the reply, which keeps it alive if the answer
            // comes after handle has returned.
            open_with_default_app(path, [reply](std::optional<std::string> error) {
                if (error) reply->reject(*error);
                else reply->resolve(nullptr);
            });
            return;
        }
    } else if (plugin == "app") {
        if (cmd == "name") return reply->resolve(identity_.name);
        if (cmd == "version") return reply->resolve(identity_.version);
        if (cmd == "identifier") return reply->resolve(identity_.identifier);
    }
    // Granted but not provided by this host.
    reply->reject("Command " + std::string(cmd) + " not found");
}

}  // namespace corvane::platform

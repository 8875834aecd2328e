/*
 * Turns members of a command's JSON argument object into typed C++ values, or into an error text
 * naming the key and the command. The readers look a key up with find, check its JSON type and
 * then take the value out. Failures pass through invalid, which adds the common prefix, while
 * describe_unexpected words the value that was found. Strings and whole JSON values are moved, so
 * reading them changes the caller's object.
 */
#include "core/args.hpp"

#include <charconv>
#include <cmath>

namespace corvane {

namespace {
// NaN and the infinities are answered first, because the steps below would add ".0" to them.
std::string format_float(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    // Fixed notation, as serde prints floats: 1700000000.0, never 1.7e+09.
    char big[400];
    // 400 bytes hold any double in fixed form: the largest has 309 digits, and tiny ones need
    // fewer than 350 characters.
    auto res = std::to_chars(big, big + sizeof big, v, std::chars_format::fixed);
    if (res.ec == std::errc()) {
        std::string s(big, res.ptr);
        // Shortest output drops the fraction of a whole value: 5.0 arrives as "5" and leaves as
        // "5.0", so the message does not show it as an integer.
        if (s.find('.') == std::string::npos) s += ".0";
        return s;
    }
    res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

std::string invalid_type(const json& v, std::string_view expected) {
    return "invalid type: " + describe_unexpected(v) + ", expected " + std::string(expected);
}
}  // namespace

std::string describe_unexpected(const json& v) {
    using T = json::value_t;
    switch (v.type()) {
        case T::null: return "null";
        case T::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        // Unsigned values are read as such: anything above 9223372036854775807 would turn negative
        // as an int64.
        case T::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case T::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case T::number_float: return "floating point `" + format_float(v.get<double>()) + "`";
        // dump quotes and escapes the text, so a line break inside the value cannot split the
        // message.
        case T::string: return "string " + json(v.get_ref<const std::string&>()).dump();
        case T::array: return "sequence";
        case T::object: return "map";
        case T::binary: return "byte array";
        case T::discarded: return "unit value";
    }
    return "unit value";
}

// Answers a pointer into the caller's object, not a copy, which is what lets the readers move
// values out. Null covers both an absent key and arguments that are not an object.
json* Args::find(std::string_view key) {
    if (!object_.is_object()) return nullptr;
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

// The command is named twice in the result: "invalid args `key` for command `load_data`: command
// load_data missing required key key".
Error Args::missing(std::string_view key) const {
    return invalid(key, "command " + std::string(command_) + " missing required key " + std::string(key));
}

Error Args::invalid(std::string_view key, const std::string& detail) const {
    return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + detail);
}

Result<std::string> Args::text(std::string_view key) {
    auto* v = find(key);
    if (!v) return missing(key);
    if (!v->is_string()) return invalid(key, invalid_type(*v, "a string"));
    // The member stays in the object with a moved-from string, so a second read would not report
    // the key as missing.
    return std::move(v->get_ref<std::string&>());
}

Result<std::optional<std::string>> Args::optional_text(std::string_view key) {
    auto* v = find(key);
    // An absent key and an explicit null both mean "not given"; a wrong type is still an error.
    if (!v || v->is_null()) return std::optional<std::string>{};
    if (!v->is_string()) return invalid(key, invalid_type(*v, "a string"));
    return std::optional<std::string>(std::move(v->get_ref<std::string&>()));
}

namespace {
// Floats are refused even when whole: 5.0 gives "invalid type: floating point `5.0`, expected
// u64", while -3 is the right type but an "invalid value".
Result<std::uint64_t> to_whole_number(const json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        // Parsed JSON stores non-negative integers as unsigned; a signed one can still come from a
        // value built in code.
        if (i >= 0) return static_cast<std::uint64_t>(i);
        return fail("invalid value: integer `" + std::to_string(i) + "`, expected u64");
    }
    return fail(invalid_type(v, "u64"));
}
}  // namespace

Result<std::uint64_t> Args::whole_number(std::string_view key) {
    auto* v = find(key);
    if (!v) return missing(key);
    auto n = to_whole_number(*v);
    if (!n) return invalid(key, n.error());
    return *n;
}

Result<std::optional<std::uint64_t>> Args::optional_whole_number(std::string_view key) {
    auto* v = find(key);
    if (!v || v->is_null()) return std::optional<std::uint64_t>{};
    auto n = to_whole_number(*v);
    if (!n) return invalid(key, n.error());
    return std::optional<std::uint64_t>(*n);
}

Result<std::vector<std::string>> Args::text_list(std::string_view key) {
    auto* v = find(key);
    if (!v) return missing(key);
    if (!v->is_array()) return invalid(key, invalid_type(*v, "a sequence"));
    std::vector<std::string> out;
    out.reserve(v->size());
    for (auto& item : *v) {
        // One wrong item fails the whole list, by which time the strings before it have already
        // been moved out of the object.
        if (!item.is_string()) return invalid(key, invalid_type(item, "a string"));
        out.push_back(std::move(item.get_ref<std::string&>()));
    }
    return out;
}

Result<std::map<std::string, std::string>> Args::text_map(std::string_view key) {
    auto* v = find(key);
    if (!v) return missing(key);
    if (!v->is_object()) return invalid(key, invalid_type(*v, "a map"));
    // std::map sorts by key, so the member order of the JSON object is not kept.
    std::map<std::string, std::string> out;
    for (auto& [k, item] : v->items()) {
        if (!item.is_string()) return invalid(key, invalid_type(item, "a string"));
        out.emplace(k, std::move(item.get_ref<std::string&>()));
    }
    return out;
}

Result<json> Args::json_value(std::string_view key) {
    auto* v = find(key);
    if (!v) return missing(key);
    // Moving leaves null behind, so a second read of the key yields null instead of an error.
    return std::move(*v);
}

}  // namespace corvane

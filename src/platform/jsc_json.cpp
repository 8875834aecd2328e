/*
 * Converts a script value to JSON by walking it recursively, with numbers typed as if they had
 * been through JSON text. Members are read as script would read them, so a property getter on the
 * page can run during the walk. Nesting is bounded by an exception that the entry point turns into
 * an empty result.
 */
#include "platform/jsc_json.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "platform/gobject_ptr.hpp"

namespace corvane::platform {
namespace {

constexpr int kMaxDepth = 256;

struct TooDeep {};

bool skipped(JSCValue* v) { return jsc_value_is_undefined(v) || jsc_value_is_function(v); }

// Beyond 2^53 one double stands for many integers. JSON.stringify writes the shortest digits followed by
// zeros, and a JSON parser reads that text back: take the integer that text names, not the double's exact value.
json wide_integer(double d) {
    char buf[64];
    auto done = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(done.ptr - buf));  // "-7.971975971976666e+16"
    const auto e = sci.find('e');
    // Collects sign and digits without the point, then pads to exponent + 1 digits. For "-9.5e+15"
    // the text is "-95" with 2 digits, so 15 + 1 - 2 = 14 zeros follow.
    std::string text;
    for (char c : sci.substr(0, e))
        if (c != '.') text += c;
    int exponent = 0;
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    const std::size_t digits = text.size() - (d < 0 ? 1 : 0);
    text.append(static_cast<std::size_t>(exponent) + 1 - digits, '0');
    return json::parse(text);
}

json number(double d) {
    if (!std::isfinite(d)) return nullptr;
    // Written as an integer by JSON.stringify up to 1e21.
    if (d == std::trunc(d) && std::fabs(d) >= 9007199254740992.0 && std::fabs(d) < 1e21) return wide_integer(d);
    // Typed as a JSON parser would type the number's text: unsigned when not negative.
    if (d == std::trunc(d)) {
        // Negative zero passes the first test and becomes 0. Whole numbers from 1e21 up fit
        // neither range and stay doubles, as fractions do.
        if (d >= 0 && d < 1.8446744073709552e19) return static_cast<std::uint64_t>(d);
        if (d < 0 && d >= -9.2233720368547758e18) return static_cast<std::int64_t>(d);
    }
    return d;
}

json convert(JSCValue* v, int depth) {
    // The root is depth 0, so a value at depth 256 still converts and one at 257 throws. A cyclic
    // object ends here too.
    if (depth > kMaxDepth) throw TooDeep{};
    if (jsc_value_is_null(v) || skipped(v)) return nullptr;
    if (jsc_value_is_boolean(v)) return jsc_value_to_boolean(v) != FALSE;
    if (jsc_value_is_number(v)) return number(jsc_value_to_double(v));
    if (jsc_value_is_string(v)) {
        GBytes* bytes = jsc_value_to_string_as_bytes(v);
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // The explicit size keeps a string with a NUL inside whole; empty bytes may come with a
        // null pointer.
        json out = std::string(data ? data : "", size);
        g_bytes_unref(bytes);
        return out;
    }
    if (jsc_value_is_array(v)) {
        auto length = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(v, "length"));
        const auto n = static_cast<guint>(jsc_value_to_double(length.get()));
        json out = json::array();
        for (guint i = 0; i < n; ++i) {
            auto item = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property_at_index(v, i));
            out.push_back(convert(item.get(), depth + 1));
        }
        return out;
    }
    if (jsc_value_is_object(v)) {
        json out = json::object();
        gchar** names = jsc_value_object_enumerate_properties(v);
        for (gchar** name = names; name && *name; ++name) {
            auto member = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(v, *name));
            // Left out here, before `convert` would turn it into null as it does for array items.
            if (skipped(member.get())) continue;
            out[*name] = convert(member.get(), depth + 1);
        }
        g_strfreev(names);
        return out;
    }
    return nullptr;
}

}  // namespace

// Only excessive depth gives an empty result; undefined or a function at the top gives JSON null.
std::optional<json> json_from_jsc(JSCValue* value) {
    try {
        return convert(value, 0);
    } catch (const TooDeep&) {
        return std::nullopt;
    }
}

}  // namespace corvane::platform

// The page's values as JSON: for any value the page can build, the conversion ends, prints as valid UTF-8
// JSON, and agrees with JSON.stringify wherever that text is JSON.
#include <jsc/jsc.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/jsc_json.hpp"

using namespace corvane;

namespace {
// Turns parsed JSON into the odd values a page can hold: undefined, functions, NaN, -0, huge and fractional
// numbers, lone surrogates, nested self-references.
constexpr const char* kShape = R"JS(
(function (text, seed) {
  let v;
  try { v = JSON.parse(text); } catch (e) { v = text; }
  let k = 0;
  const odd = [undefined, () => 1, NaN, -0, Infinity, 1e300, 2 ** 64, -(2 ** 63), 0.5, '\ud800', 'a\udc00b', null];
  const walk = (x, depth) => {
    const pick = (seed + 31 * k++) % 29;
    if (pick < odd.length && depth > 0) return odd[pick];
    if (Array.isArray(x)) return x.map((y) => walk(y, depth + 1));
    if (x && typeof x === 'object') {
      const out = {};
      for (const key of Object.keys(x)) out[key] = walk(x[key], depth + 1);
      if (pick === 13) out.self = out;
      return out;
    }
    return x;
  };
  return walk(v, 0);
})
)JS";

JSCContext* context() {
    static JSCContext* ctx = jsc_context_new();
    return ctx;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) return 0;
    JSCContext* ctx = context();
    static JSCValue* shape = jsc_context_evaluate(ctx, kShape, -1);
    GBytes* bytes = g_bytes_new(data + 1, size - 1);
    JSCValue* text = jsc_value_new_string_from_bytes(ctx, bytes);
    g_bytes_unref(bytes);
    JSCValue* value = jsc_value_function_call(shape, JSC_TYPE_VALUE, text, G_TYPE_INT, int(data[0]), G_TYPE_NONE);
    auto converted = platform::json_from_jsc(value);
    if (converted) {
        // Must print strictly: every string the conversion made is UTF-8.
        std::string printed = converted->dump(-1, ' ', false, json::error_handler_t::strict);
        char* reference = jsc_value_to_json(value, 0);
        if (reference) {
            json expected = json::parse(reference, nullptr, false);
            if (!expected.is_discarded() && expected != *converted) std::abort();
            g_free(reference);
        }
    }
    jsc_context_clear_exception(ctx);  // JSON.stringify throws on the self-references
    g_object_unref(value);
    g_object_unref(text);
    return 0;
}

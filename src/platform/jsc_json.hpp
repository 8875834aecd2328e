// Moves values between the page's script world and JSON without a detour through JSON text,
// so a multi-megabyte string crosses as one string conversion.
#pragma once

#include <jsc/jsc.h>

#include <optional>

#include "shared/app.hpp"

namespace corvane::platform {

// The value as JSON.stringify would see a plain value: undefined members and functions are left out
// (null inside arrays), non-finite numbers become null, whole numbers are integers (unsigned when not
// negative, as a JSON parser reads them). Nothing for a
// value nested deeper than a sane limit (a cycle).
std::optional<json> json_from_jsc(JSCValue* value);

}  // namespace corvane::platform

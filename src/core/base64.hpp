// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace corvane::base64 {

std::string encode(std::string_view bytes);
// Strict: canonical padding, no other characters. Error texts never quote the input.
Result<std::string> decode(std::string_view text);

}  // namespace corvane::base64

// UTF-8 validation and lossy conversion (invalid sequences become U+FFFD).
#pragma once

#include <string>
#include <string_view>

namespace corvane::utf8 {

// Strict: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid(std::string_view bytes);
// Valid text is returned unchanged; each invalid sequence becomes one U+FFFD.
std::string lossy(std::string_view bytes);
// The reader's text for content that is not UTF-8.
inline constexpr const char* kInvalidText = "stream did not contain valid UTF-8";

// Decodes one code point at `pos`; returns its length or 0 for an invalid sequence.
std::size_t decode(std::string_view bytes, std::size_t pos, char32_t& out);

}  // namespace corvane::utf8

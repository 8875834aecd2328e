#include "app/shell_open.hpp"

#include "core/unicode_word.hpp"
#include "core/utf8.hpp"

namespace corvane {

namespace {
bool matches(std::string_view s) {
    std::size_t p;
    if (s.starts_with("mailto:")) p = 7;
    else if (s.starts_with("tel:")) p = 4;
    else if (s.starts_with("https://")) p = 8;
    else if (s.starts_with("http://")) p = 7;
    else return false;
    // \w+ then .+ : one word character, then at least one more character that is not a line feed
    // (with two word characters the second one serves as that character).
    if (p >= s.size()) return false;
    char32_t cp;
    std::size_t len = utf8::decode(s, p, cp);
    if (len == 0 || !unicode::is_word_char(cp)) return false;
    std::size_t q = p + len;
    if (q >= s.size()) return false;
    char32_t next;
    std::size_t next_len = utf8::decode(s, q, next);
    return next_len != 0 && next != U'\n';
}
}  // namespace

std::optional<std::string> validate_open_path(std::string_view path) {
    if (matches(path)) return std::nullopt;
    return "Scoped command argument at position 0 was found, but failed regex validation " + std::string(kOpenPattern);
}

}  // namespace corvane

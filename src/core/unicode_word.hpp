// Unicode word characters (letters, marks, decimal digits, connector punctuation), as a regex \w matches them.
#pragma once

namespace corvane::unicode {

bool is_word_char(char32_t cp);

}  // namespace corvane::unicode

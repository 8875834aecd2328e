// Which addresses the shell may open.
#include <gtest/gtest.h>

#include "app/shell_open.hpp"
#include "core/unicode_word.hpp"

namespace corvane {
namespace {

TEST(ShellOpen, Pattern) {
    struct Case {
        const char* address;
        bool opens;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"https://example.com", true},
             {"http://a.b", true},
             {"https://ab", true},
             {"https://a/", true},
             {"mailto:ab", true},
             {"mailto:a@b.c", true},
             {"tel:12", true},
             {"tel:+12", false},           // a word character must follow the scheme
             {"https://例子.测试", true},  // Unicode word characters
             {"https://é", false},         // one word character and nothing more
             {"https://éa", true},
             {"https://_x", true},
             {"http://", false},
             {"https://", false},
             {"https://a", false},
             {"mailto:a", false},
             {"mailto:", false},
             {"https://[::1]/", false},
             {"https:// x", false},
             {"https://a\n", false},  // "." does not take a line feed
             {"https://ab\n", true},
             {"file:///etc/passwd", false},
             {"HTTPS://example.com", false},
             {"Mailto:ab", false},
             {"ftp://example.com", false},
             {"javascript:alert(1)", false},
             {" https://example.com", false},
             {"", false},
         }) {
        // An empty result means the address may be opened; otherwise it holds the refusal text.
        auto refusal = validate_open_path(c.address);
        EXPECT_EQ(!refusal.has_value(), c.opens) << c.address;
        if (refusal) {
            // The text is the same for every refused address and does not repeat the address.
            EXPECT_EQ(*refusal,
                      "Scoped command argument at position 0 was found, but failed regex validation "
                      "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+");
        }
    }
}

TEST(UnicodeWord, Classes) {
    // Goes beyond letters and digits: a combining accent, the zero-width joiner, a circled letter,
    // a Roman numeral and the connector ‿ all count. A failure prints the code point as a number,
    // so 中 shows as 20013.
    for (char32_t yes : {U'a', U'Z', U'0', U'_', U'é', U'中', U'ß', U'٣', U'Ⓐ', U'\u0301', U'\u200D', U'Ⅻ', U'‿'})
        EXPECT_TRUE(unicode::is_word_char(yes)) << static_cast<unsigned>(yes);
    // Full-width punctuation and the ideographic space are refused like their ASCII counterparts,
    // as are a currency sign and an emoji. 0x10FFFF is the highest code point, so it tests the
    // upper end of the range.
    for (char32_t no :
         {U' ', U'-', U'.', U'/', U':', U'@', U'€', U'[', U'\n', U'\u3000', U'。', U'😀', char32_t{0x10FFFF}})
        EXPECT_FALSE(unicode::is_word_char(no)) << static_cast<unsigned>(no);
}

}  // namespace
}  // namespace corvane

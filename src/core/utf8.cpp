/*
 * Reads UTF-8 strictly and repairs text that breaks its rules. decode takes one code point at a
 * time, is_valid walks a text with it, and lossy copies a text through it, putting a replacement
 * where decode refuses. invalid_run repeats decode's lead and second-byte ranges, so a change to
 * the ranges in one must be made in the other.
 */
#include "core/utf8.hpp"

namespace corvane::utf8 {

// pos must be below s.size(), because the lead byte is read before any length check. out is
// written only on success.
std::size_t decode(std::string_view s, std::size_t pos, char32_t& out) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const std::size_t n = s.size();
    unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len;
    char32_t cp;
    // These bounds apply to the second byte alone, where a bad range shows first: E0 80 would be
    // overlong, F4 90 would pass U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (pos + len > n) {
        // Truncated: still check the bytes present so lossy() replaces the whole maximal prefix.
        return 0;
    }
    for (std::size_t i = 1; i < len; ++i) {
        unsigned char b = byte(pos + i);
        unsigned char l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
        if (b < l || b > h) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    out = cp;
    return len;
}

bool is_valid(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        // Fast path over ASCII runs.
        while (i < n && static_cast<unsigned char>(s[i]) < 0x80) ++i;
        if (i == n) break;
        char32_t cp;
        std::size_t len = decode(s, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

namespace {
// Length of the maximal prefix of a valid sequence starting at pos (at least 1): the unit that
// becomes one replacement character, as the usual lossy decoders do.
std::size_t invalid_run(std::string_view s, std::size_t pos) {
    unsigned char b0 = static_cast<unsigned char>(s[pos]);
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) len = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else return 1;
    std::size_t i = 1;
    for (; i < len && pos + i < s.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(s[pos + i]);
        unsigned char l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
        if (b < l || b > h) break;
    }
    // For E2 82 41 this is 2, so the 41 is decoded afterwards as a character of its own.
    return i;
}
}  // namespace

std::string lossy(std::string_view s) {
    if (is_valid(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp;
        std::size_t len = decode(s, i, cp);
        if (len) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            // The run is at least 1, so the loop moves on even after a lone bad byte.
            i += invalid_run(s, i);
        }
    }
    return out;
}

}  // namespace corvane::utf8

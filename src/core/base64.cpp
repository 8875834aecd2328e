/*
 * Converts bytes to Base64 text and back. encode packs three bytes into 24 bits and emits four
 * 6-bit symbols; decode gathers symbols in a bit accumulator and emits a byte whenever eight bits
 * are ready. Both rest on kAlphabet, from which the reverse table is built at compile time, so the
 * two directions cannot disagree.
 */
#include "core/base64.hpp"

#include <array>

namespace corvane::base64 {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Unlisted characters must be -1, since 0 is the valid value of 'A'. '=' is unlisted too, so
// decode deals with padding itself.
constexpr std::array<signed char, 256> make_table() {
    std::array<signed char, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return t;
}
constexpr auto kTable = make_table();
}  // namespace

std::string encode(std::string_view in) {
    std::string out;
    // Rounds up to whole groups of four: 4 input bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(in[k]); };
    for (; i + 3 <= in.size(); i += 3) {
        // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46 and so becomes "TWFu".
        unsigned v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    std::size_t rest = in.size() - i;
    if (rest == 1) {
        unsigned v = b(i) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        unsigned v = (b(i) << 16) | (b(i + 1) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

Result<std::string> decode(std::string_view in) {
    if (in.size() % 4 != 0) return fail("Invalid input length");
    std::size_t pad = 0;
    // At most two trailing '=' count as padding; any further one falls inside the body and is
    // refused there as invalid padding.
    if (!in.empty() && in.back() == '=') pad = (in.size() >= 2 && in[in.size() - 2] == '=') ? 2 : 1;
    std::string out;
    out.reserve(in.size() / 4 * 3);
    const std::size_t body = in.size() - pad;
    unsigned acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < body; ++i) {
        signed char v = kTable[static_cast<unsigned char>(in[i])];
        if (v < 0) {
            if (in[i] == '=') return fail("Invalid padding");
            return fail("Invalid symbol, offset " + std::to_string(i) + ".");
        }
        // Old bits run off the top of the unsigned accumulator harmlessly, as at most 12 pending
        // bits are ever needed.
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // Leftover bits must be zero, or two encodings would name the same bytes.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0)
        return fail("Invalid last symbol, offset " + std::to_string(body - 1) + ".");
    // "TQ==" leaves four zero bits and gives "M"; "TR==" would give the same byte but leaves 0001,
    // so it was refused above.
    return out;
}

}  // namespace corvane::base64

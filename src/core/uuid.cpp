/*
 * Draws sixteen random bytes through libsodium, stamps them as a version 4 UUID and prints them as
 * hex.
 */
#include "core/uuid.hpp"

#include <sodium.h>

namespace corvane {

Uuid Uuid::random_v4() {
    static const bool ready = sodium_init() >= 0;
    (void)ready;  // without it libsodium still draws from getrandom
    Uuid id;
    randombytes_buf(id.bytes.data(), id.bytes.size());
    // Keeps the low four random bits and sets the high digit to 4, the version.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
    // Sets the top two bits to 10, so this digit prints as 8, 9, a or b.
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

std::string Uuid::text() const {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
    return out;
}

}  // namespace corvane

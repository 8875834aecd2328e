// Random (version 4) UUIDs from the operating system's random source.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace corvane {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    static Uuid random_v4();
    // 36 characters: lower-case hex in groups of 8-4-4-4-12.
    std::string text() const;

    auto operator<=>(const Uuid&) const = default;
};

}  // namespace corvane

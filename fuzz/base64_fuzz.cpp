// Base64: strict decoding accepts only canonical text, and encoding round-trips any bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/base64.hpp"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string encoded = base64::encode(bytes);
    auto back = base64::decode(encoded);
    if (!back || *back != bytes) std::abort();
    auto decoded = base64::decode(bytes);
    if (decoded && base64::encode(*decoded) != bytes) std::abort();
    return 0;
}

// UTF-8 checks: the strict check, the lossy conversion and the decoder agree with each other.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/utf8.hpp"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool valid = utf8::is_valid(bytes);
    const std::string lossy = utf8::lossy(bytes);
    if (!utf8::is_valid(lossy)) std::abort();
    if (valid != (lossy == bytes)) std::abort();
    if (utf8::lossy(lossy) != lossy) std::abort();
    // Walking with the decoder accepts exactly the valid texts and never overruns.
    bool all = true;
    for (std::size_t pos = 0; pos < bytes.size();) {
        char32_t cp = 0;
        std::size_t n = utf8::decode(bytes, pos, cp);
        if (n == 0) {
            all = false;
            ++pos;
            continue;
        }
        if (n > 4 || pos + n > bytes.size() || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) std::abort();
        pos += n;
    }
    if (all != valid) std::abort();
    return 0;
}

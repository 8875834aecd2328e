// The two ends of one entry's decompression: compressed bytes pulled in chunks, decompressed bytes pushed on.
#pragma once

#include <cstdint>
#include <span>

#include "core/result.hpp"

namespace corvane::zip {

class ChunkSource {
public:
    virtual ~ChunkSource() = default;
    // The next piece of compressed input, valid until the next call; empty at the end of the entry's data.
    virtual Result<std::span<const std::uint8_t>> next() = 0;
};

class ChunkSink {
public:
    virtual ~ChunkSink() = default;
    virtual Result<void> put(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace corvane::zip

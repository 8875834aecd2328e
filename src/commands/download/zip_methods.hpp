// The decompressors of the ZIP methods, each from compressed chunks to decompressed pieces.
#pragma once

#include "commands/download/zip_archive.hpp"

namespace corvane::zip {

bool method_supported(std::uint16_t method);

// Runs the entry's method over its compressed data to the stream's end; sizes and CRC are the caller's.
Result<void> decompress(const Entry& entry, ChunkSource& in, ChunkSink& out);

}  // namespace corvane::zip

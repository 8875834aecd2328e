// Our own inflater for Deflate64 (64 KiB window, long lengths), which no Debian library reads.
#pragma once

#include "commands/download/zip_stream.hpp"

namespace corvane::zip {

enum class DeflateVariant { Deflate, Deflate64 };

// Decodes one raw stream to its final block; the output passes through `out` in pieces of bounded size.
Result<void> inflate_stream(ChunkSource& in, ChunkSink& out, DeflateVariant variant);

}  // namespace corvane::zip

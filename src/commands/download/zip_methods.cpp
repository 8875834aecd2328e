/*
 * Decodes the data of one ZIP entry, pulling compressed chunks from a source and pushing
 * decompressed pieces to a sink. decompress picks the routine by the entry's method number. The
 * library-backed routines follow one pattern: take new input once the old is used up, decode into
 * a fixed 256 KiB buffer, push what came out, then look for the end of the stream. unlzma and unxz
 * only set up a liblzma decoder and leave that loop to run_lzma. An error from the source or the
 * sink stops the work and goes back unchanged.
 */
#include "commands/download/zip_methods.hpp"

#include <bzlib.h>
#include <isa-l/igzip_lib.h>
#include <lzma.h>
#include <zstd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "commands/download/inflate64.hpp"

namespace corvane::zip {
namespace {

constexpr std::size_t kOutChunk = 256 * 1024;
// LZMA and XZ allocate their dictionary up front; a hostile header must not make us reserve gigabytes.
constexpr std::uint64_t kLzmaMemoryLimit = 1ull << 30;

Error ends_early(const char* method) { return fail(std::string("invalid ") + method + " data: data ends early"); }

// Passes the source's own buffer on without a copy, so put must be done with a chunk when it
// returns: the following next() may overwrite it.
Result<void> copy_stored(ChunkSource& in, ChunkSink& out) {
    for (;;) {
        auto chunk = in.next();
        if (!chunk) return chunk.take_error();
        if (chunk->empty()) return {};
        auto r = out.put(*chunk);
        if (!r) return r;
    }
}

// Deflate through ISA-L's streaming inflater (about three times zlib's speed here, in bounded memory).
Result<void> inflate_isal(ChunkSource& in, ChunkSink& out) {
    // On the heap, because the state contains ISA-L's history buffer and is large for a stack
    // frame.
    auto state = std::make_unique<inflate_state>();
    isal_inflate_init(state.get());
    // Selects raw deflate: ZIP data has no gzip or zlib wrapper, and the CRC is kept by the sink
    // that Archive::read passes in.
    state->crc_flag = ISAL_DEFLATE;
    std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[kOutChunk]);
    bool eof = false;
    for (;;) {
        if (state->avail_in == 0 && !eof) {
            auto chunk = in.next();
            if (!chunk) return chunk.take_error();
            eof = chunk->empty();
            state->next_in = const_cast<std::uint8_t*>(chunk->data());
            state->avail_in = static_cast<std::uint32_t>(chunk->size());
        }
        state->next_out = buf.get();
        state->avail_out = kOutChunk;
        const int r = isal_inflate(state.get());
        const std::size_t got = kOutChunk - state->avail_out;
        if (r < 0) return fail("invalid deflate data");
        if (got) {
            auto w = out.put({buf.get(), got});
            if (!w) return w;
        }
        // Tested after the output is pushed, since the call that finishes the stream can also
        // deliver its last bytes.
        if (state->block_state == ISAL_BLOCK_FINISH) return {};
        // Running out of input is no error yet, as the decoder may hold more output than the
        // buffer takes. With 300 KiB pending, two more calls give 256 and 44 KiB; only a call that
        // yields nothing shows that the stream was cut off.
        if (eof && state->avail_in == 0 && got == 0) return ends_early("deflate");
    }
}

Result<void> bunzip(ChunkSource& in, ChunkSink& out) {
    // Zeroed on purpose: null allocators make libbz2 use malloc, and avail_in of 0 makes the first
    // round pull a chunk.
    bz_stream s{};
    if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) return fail("bzip2 decoder could not start");
    // Created only after a successful init; from here on each return releases the decoder through
    // it.
    std::unique_ptr<bz_stream, void (*)(bz_stream*)> guard(&s, [](bz_stream* p) { BZ2_bzDecompressEnd(p); });
    std::unique_ptr<char[]> buf(new char[kOutChunk]);
    bool eof = false;
    for (;;) {
        if (s.avail_in == 0 && !eof) {
            auto chunk = in.next();
            if (!chunk) return chunk.take_error();
            eof = chunk->empty();
            s.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(chunk->data()));
            s.avail_in = static_cast<unsigned>(chunk->size());
        }
        s.next_out = buf.get();
        s.avail_out = kOutChunk;
        const int r = BZ2_bzDecompress(&s);
        const std::size_t got = kOutChunk - s.avail_out;
        if (r != BZ_OK && r != BZ_STREAM_END) return fail("invalid bzip2 data");
        if (got) {
            auto w = out.put({reinterpret_cast<std::uint8_t*>(buf.get()), got});
            if (!w) return w;
        }
        if (r == BZ_STREAM_END) return {};
        if (eof && s.avail_in == 0 && got == 0) return ends_early("bzip2");
    }
}

// Drives a decoder that unlzma or unxz has set up, and takes over its cleanup, so they must not
// call lzma_end themselves. `first` is used up before the source is asked and must stay alive
// until then.
Result<void> run_lzma(lzma_stream& s, ChunkSource& in, ChunkSink& out, const char* method,
                      std::span<const std::uint8_t> first) {
    std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> guard(&s, [](lzma_stream* p) { lzma_end(p); });
    std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[kOutChunk]);
    bool eof = false;
    s.next_in = first.data();
    s.avail_in = first.size();
    for (;;) {
        if (s.avail_in == 0 && !eof) {
            auto chunk = in.next();
            if (!chunk) return chunk.take_error();
            eof = chunk->empty();
            s.next_in = chunk->data();
            s.avail_in = chunk->size();
        }
        s.next_out = buf.get();
        s.avail_out = kOutChunk;
        // After LZMA_FINISH liblzma accepts no further input. eof is never reset and blocks the
        // refill above, which keeps that rule.
        const lzma_ret r = lzma_code(&s, eof ? LZMA_FINISH : LZMA_RUN);
        const std::size_t got = kOutChunk - s.avail_out;
        // Pushed before the result is looked at, because the call that reports the stream's end
        // may also have produced output.
        if (got) {
            auto w = out.put({buf.get(), got});
            if (!w) return w;
        }
        if (r == LZMA_STREAM_END) return {};
        if (r == LZMA_MEMLIMIT_ERROR || r == LZMA_MEM_ERROR)
            return fail(std::string(method) + " data needs more memory than allowed");
        if (r == LZMA_BUF_ERROR) return ends_early(method);
        if (r != LZMA_OK) return fail(std::string("invalid ") + method + " data");
        if (eof && s.avail_in == 0 && got == 0) return ends_early(method);
    }
}

// ZIP's LZMA: a 4-byte header (version, size of the properties), the 5 properties, then the raw stream.
// liblzma reads it as the classic .lzma form once we put its 13-byte header in front.
Result<void> unlzma(const Entry& e, ChunkSource& in, ChunkSink& out) {
    std::uint8_t head[9];
    std::size_t have = 0;
    std::span<const std::uint8_t> rest;
    // The source may split these 9 bytes over several chunks. `rest` ends up as the unused part of
    // the chunk that completed them, still inside the source's buffer.
    while (have < sizeof head) {
        auto chunk = in.next();
        if (!chunk) return chunk.take_error();
        if (chunk->empty()) return ends_early("LZMA");
        const std::size_t n = std::min(sizeof head - have, chunk->size());
        std::memcpy(head + have, chunk->data(), n);
        have += n;
        rest = chunk->subspan(n);
    }
    if (head[2] != 5 || head[3] != 0) return fail("invalid LZMA data: unexpected properties size");
    // The layout is one byte of coding parameters and four of dictionary size, both copied from
    // the entry's properties, then eight of uncompressed size.
    std::uint8_t alone[13];
    std::memcpy(alone, head + 4, 5);
    // A dictionary larger than the data is never used past the data; cap it so memory follows the entry.
    std::uint32_t dict;
    std::memcpy(&dict, alone + 1, 4);
    // A 64 MiB dictionary for an entry of 10,000 bytes is cut to 10,000; for an entry of 100 bytes
    // it is cut to 4096, liblzma's smallest size.
    const std::uint64_t need = std::max<std::uint64_t>(e.uncompressed_size, 4096);
    if (dict > need) {
        dict = static_cast<std::uint32_t>(need);
        std::memcpy(alone + 1, &dict, 4);
    }
    // With the end-marker flag the size goes unstated, so the decoder relies on the marker.
    const std::uint64_t size = (e.flags & 0x2) ? UINT64_MAX : e.uncompressed_size;
    std::memcpy(alone + 5, &size, 8);
    // Our header, then the rest of the first chunk.
    std::vector<std::uint8_t> first(sizeof alone + rest.size());
    std::memcpy(first.data(), alone, sizeof alone);
    if (!rest.empty()) std::memcpy(first.data() + sizeof alone, rest.data(), rest.size());
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&s, kLzmaMemoryLimit) != LZMA_OK) return fail("LZMA decoder could not start");
    return run_lzma(s, in, out, "LZMA", first);
}

Result<void> unxz(ChunkSource& in, ChunkSink& out) {
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&s, kLzmaMemoryLimit, 0) != LZMA_OK) return fail("XZ decoder could not start");
    // ZIP holds a complete .xz stream here, so there is no header to rebuild and run_lzma starts
    // with a pull from the source.
    return run_lzma(s, in, out, "XZ", {});
}

Result<void> unzstd(ChunkSource& in, ChunkSink& out) {
    std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> ds(ZSTD_createDStream(), ZSTD_freeDStream);
    if (!ds) return fail("Zstandard decoder could not start");
    std::unique_ptr<std::uint8_t[]> buf(new std::uint8_t[kOutChunk]);
    std::size_t last = 1;  // 0 once a frame has ended and nothing of a next one is pending
    bool started = false;
    for (;;) {
        auto chunk = in.next();
        if (!chunk) return chunk.take_error();
        if (chunk->empty()) {
            // The input may end only between frames; a nonzero `last` means that a frame is still
            // open.
            if (!started || last != 0) return ends_early("Zstandard");
            return {};
        }
        started = true;
        ZSTD_inBuffer ib{chunk->data(), chunk->size(), 0};
        // Goes on without input while a frame is open, because decoded bytes may still wait for
        // room in the buffer. If a frame ends with input left, the next round starts on the
        // following frame, so several frames in one entry decode in sequence.
        while (ib.pos < ib.size || last != 0) {
            ZSTD_outBuffer ob{buf.get(), kOutChunk, 0};
            last = ZSTD_decompressStream(ds.get(), &ob, &ib);
            if (ZSTD_isError(last)) return fail(std::string("invalid Zstandard data: ") + ZSTD_getErrorName(last));
            if (ob.pos) {
                auto w = out.put({buf.get(), ob.pos});
                if (!w) return w;
            }
            // Input used up and the output not full: the decoder wants more input.
            if (ib.pos == ib.size && ob.pos < ob.size) break;
        }
    }
}

}  // namespace

// Keep this list equal to the switch in decompress. open_entry refuses by it before any data is
// read; a method listed only here would pass that check and fail later.
bool method_supported(std::uint16_t m) {
    using namespace method;
    return m == kStored || m == kDeflate || m == kDeflate64 || m == kBzip2 || m == kLzma || m == kZstdOld ||
           m == kZstd || m == kXz;
}

Result<void> decompress(const Entry& e, ChunkSource& in, ChunkSink& out) {
    switch (e.method) {
        case method::kStored: return copy_stored(in, out);
        case method::kDeflate: return inflate_isal(in, out);
        case method::kDeflate64: return inflate_stream(in, out, DeflateVariant::Deflate64);
        case method::kBzip2: return bunzip(in, out);
        case method::kLzma: return unlzma(e, in, out);
        case method::kZstdOld:
        case method::kZstd: return unzstd(in, out);
        case method::kXz: return unxz(in, out);
        default:
            return fail("unsupported Zip archive: compression method " + std::to_string(e.method) + " not supported");
    }
}

}  // namespace corvane::zip

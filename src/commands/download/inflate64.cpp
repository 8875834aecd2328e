/*
 * Decompresses a raw Deflate or Deflate64 stream, pulling compressed pieces from a source and
 * pushing output to a sink. A loop reads each block's header, then copies the block or decodes it
 * with Huffman tables set up just before. Input passes through a 64-bit buffer, output through an
 * array that also keeps the last 64 KiB for back references; a full array is handed on and its
 * tail moved to the front. Helpers return false on failure and leave the text in a shared field.
 * One object serves one stream.
 */
#include "commands/download/inflate64.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace corvane::zip {
namespace {

constexpr int kMaxBits = 15;
constexpr int kFastBits = 10;
// The largest distance the tables can name: symbol 31 gives 49153 + 16383 = 65536.
constexpr std::size_t kWindow = 65536;
constexpr std::size_t kFlushChunk = 256 * 1024;
constexpr std::size_t kMaxMatch = 65538;  // Deflate64's length symbol 285: 3 + 16 extra bits

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Symbol 10 has base 33 and 4 extra bits, so it covers 33 to 48; plain Deflate stops at symbol 29.
constexpr std::uint32_t kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                         49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                         2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                         7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// A dynamic block sends its first lengths in this order; those left off the end stay 0.
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A canonical Huffman code: a lookup table for short codes, and counts and sorted symbols for the rest.
struct Huffman {
    std::array<std::uint16_t, 1 << kFastBits> fast{};  // symbol << 4 | length; 0 for a longer or unused code
    std::array<std::uint16_t, kMaxBits + 1> count{};
    std::array<std::uint16_t, 288> symbol{};

    // False when the lengths over-subscribe the code space. An incomplete code is accepted; its unused
    // codes fail when met.
    bool build(const std::uint8_t* lengths, int n) {
        count.fill(0);
        for (int i = 0; i < n; ++i) ++count[lengths[i]];
        count[0] = 0;
        // `left` counts the codes still free: it doubles per length and loses those in use. Three
        // codes of length 1 give 2 - 3 = -1 and are refused.
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            left <<= 1;
            left -= count[len];
            if (left < 0) return false;
        }
        // A counting sort by length, then symbol value, the order in which canonical codes are
        // given out.
        std::array<std::uint16_t, kMaxBits + 2> offs{};
        for (int len = 1; len <= kMaxBits; ++len) offs[len + 1] = offs[len] + count[len];
        for (int i = 0; i < n; ++i)
            if (lengths[i]) symbol[offs[lengths[i]]++] = static_cast<std::uint16_t>(i);
        // Tables are rebuilt for later blocks; old entries left here would still decode.
        fast.fill(0);
        unsigned code = 0;
        int index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            for (int k = 0; k < count[len]; ++k, ++code) {
                const std::uint16_t sym = symbol[index++];
                if (len > kFastBits) continue;
                // The bit buffer has a code's first bit lowest, so the index is the code reversed.
                // Code 110 becomes 011 = 3 and fills 3, 11, 19 and so on, each index ending in
                // those three bits.
                unsigned rev = 0;
                for (int b = 0; b < len; ++b) rev |= ((code >> b) & 1u) << (len - 1 - b);
                for (unsigned j = rev; j < (1u << kFastBits); j += 1u << len)
                    fast[j] = static_cast<std::uint16_t>(sym << 4 | len);
            }
            code <<= 1;
        }
        return true;
    }
};

class Inflater {
public:
    Inflater(ChunkSource& in, ChunkSink& out, DeflateVariant v)
        : in_(in),
          out_(out),
          deflate64_(v == DeflateVariant::Deflate64),
          buf_(new std::uint8_t[kWindow + kFlushChunk + kMaxMatch + 16]) {}

    Result<void> run() {
        bool final_block = false;
        while (!final_block) {
            std::uint32_t header = 0;
            if (!bits(3, header)) return failure();
            // Header 5 (binary 101) is a final block of type 2. Below, fixed() and dynamic() set
            // lit_ and dist_ and so must run before codes().
            final_block = header & 1;
            const std::uint32_t type = header >> 1;
            bool ok;
            if (type == 0) ok = stored();
            else if (type == 1) ok = fixed() && codes(*lit_, *dist_);
            else if (type == 2) ok = dynamic() && codes(*lit_, *dist_);
            else ok = error("invalid block type");
            if (!ok) return failure();
        }
        if (!flush()) return failure();
        return {};
    }

private:
    bool error(const char* what) {
        if (error_.empty())
            error_ = std::string(deflate64_ ? "invalid Deflate64 data: " : "invalid deflate data: ") + what;
        return false;
    }
    Result<void> failure() { return fail(error_.empty() ? std::string("invalid compressed data") : error_); }

    // Tops the bit buffer up to at least 57 bits, or to what is left of the input.
    // Takes the next piece of compressed input; an empty piece marks its end.
    bool next_chunk() {
        auto chunk = in_.next();
        if (!chunk) {
            error_ = chunk.error();
            return false;
        }
        if (chunk->empty()) eof_ = true;
        // The piece is read in place, so its bytes must stay valid until next() is called again.
        p_ = chunk->data();
        end_ = p_ + chunk->size();
        return true;
    }

    // Running out of input is no error here: a stream may end with fewer bits than a reader's
    // refill asks for, so bits() and decode() check nbits_ themselves.
    bool refill() {
        while (nbits_ <= 56) {
            if (end_ - p_ >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p_, 8);  // little-endian hosts only, like the rest of the reader
                // With nbits_ = 10, take is 53 >> 3 = 6 whole bytes and nbits_ becomes 58. The
                // mask clears the seventh byte's partial bits; stored() copies on from p_ directly
                // and needs nothing stale above nbits_.
                bitbuf_ |= w << nbits_;
                const int take = (63 - nbits_) >> 3;
                p_ += take;
                nbits_ += take * 8;
                bitbuf_ &= (std::uint64_t(1) << nbits_) - 1;
                return true;
            }
            if (p_ < end_) {
                bitbuf_ |= std::uint64_t(*p_++) << nbits_;
                nbits_ += 8;
                continue;
            }
            if (eof_) return true;
            if (!next_chunk()) return false;
        }
        return true;
    }

    bool bits(int n, std::uint32_t& out) {
        if (nbits_ < n) {
            if (!refill()) return false;
            if (nbits_ < n) return error("data ends early");
        }
        out = static_cast<std::uint32_t>(bitbuf_ & ((std::uint64_t(1) << n) - 1));
        bitbuf_ >>= n;
        nbits_ -= n;
        return true;
    }

    // Near the end of the input fewer than 15 bits may remain, so a code's length is checked
    // against nbits_; the zeros beyond could otherwise pass for a code.
    bool decode(const Huffman& h, int& sym) {
        if (nbits_ < kMaxBits && !refill()) return false;
        const std::uint16_t e = h.fast[bitbuf_ & ((1u << kFastBits) - 1)];
        if (e) {
            const int len = e & 15;
            if (len > nbits_) return error("data ends early");
            bitbuf_ >>= len;
            nbits_ -= len;
            sym = e >> 4;
            return true;
        }
        // Walks length by length; `first` is the lowest code of a length and `index` its place in
        // `symbol`. With one code of length 1 and two of length 2, bits 1, 1 give code 1 (not
        // below count 1), then index 1, first 2, code 3, and 3 - 2 = 1 picks symbol[2].
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            if (len > nbits_) return error("data ends early");
            code |= static_cast<int>((bitbuf_ >> (len - 1)) & 1);
            const int count = h.count[len];
            if (code - first < count) {
                sym = h.symbol[index + code - first];
                bitbuf_ >>= len;
                nbits_ -= len;
                return true;
            }
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return error("invalid code");
    }

    // Delivers start_ to pos_ and keeps the last 64 KiB for references. A first full array of
    // 327680 bytes goes out whole, then its last 65536 move to the front and start_ = pos_ =
    // 65536, so they are not delivered twice.
    bool flush() {
        if (pos_ > start_) {
            auto r = out_.put({buf_.get() + start_, pos_ - start_});
            if (!r) {
                error_ = r.error();
                return false;
            }
        }
        if (pos_ > kWindow) {
            std::memmove(buf_.get(), buf_.get() + pos_ - kWindow, kWindow);
            pos_ = kWindow;
        }
        start_ = pos_;
        return true;
    }

    bool room(std::size_t n) { return pos_ + n <= kWindow + kFlushChunk || flush(); }

    bool stored() {
        // Drop to the byte boundary; what stays in the bit buffer is whole bytes.
        bitbuf_ >>= nbits_ & 7;
        nbits_ -= nbits_ & 7;
        std::uint32_t len = 0, nlen = 0;
        if (!bits(16, len) || !bits(16, nlen)) return false;
        if (len != (~nlen & 0xffffu)) return error("stored block length does not match its complement");
        // Earlier refills may have pulled block data into the bit buffer, and it comes first.
        // After this loop the buffer is empty or the block done, so copying from p_ keeps the
        // order.
        while (len > 0 && nbits_ >= 8) {
            if (!room(1)) return false;
            buf_[pos_++] = static_cast<std::uint8_t>(bitbuf_);
            bitbuf_ >>= 8;
            nbits_ -= 8;
            --len;
            ++total_;
        }
        while (len > 0) {
            if (p_ == end_) {
                if (eof_) return error("data ends early");
                if (!next_chunk()) return false;
                continue;
            }
            if (pos_ == kWindow + kFlushChunk && !flush()) return false;
            std::size_t n = std::min<std::size_t>(
                {std::size_t{len}, static_cast<std::size_t>(end_ - p_), kWindow + kFlushChunk - pos_});
            std::memcpy(buf_.get() + pos_, p_, n);
            pos_ += n;
            p_ += n;
            len -= static_cast<std::uint32_t>(n);
            total_ += n;
        }
        return true;
    }

    bool fixed() {
        // Built once, at the first fixed block. These lengths fill the code space exactly, so
        // build() succeeds; symbols 286 and 287 have codes but codes() refuses them.
        if (!fixed_lit_) {
            std::uint8_t lengths[288 + 32];
            for (int i = 0; i < 144; ++i) lengths[i] = 8;
            for (int i = 144; i < 256; ++i) lengths[i] = 9;
            for (int i = 256; i < 280; ++i) lengths[i] = 7;
            for (int i = 280; i < 288; ++i) lengths[i] = 8;
            for (int i = 288; i < 320; ++i) lengths[i] = 5;
            fixed_lit_ = std::make_unique<Huffman>();
            fixed_dist_ = std::make_unique<Huffman>();
            fixed_lit_->build(lengths, 288);
            fixed_dist_->build(lengths + 288, 32);
        }
        lit_ = fixed_lit_.get();
        dist_ = fixed_dist_.get();
        return true;
    }

    bool dynamic() {
        std::uint32_t hlit = 0, hdist = 0, hclen = 0;
        if (!bits(5, hlit) || !bits(5, hdist) || !bits(4, hclen)) return false;
        const int nlen = static_cast<int>(hlit) + 257, ndist = static_cast<int>(hdist) + 1;
        const int ncode = static_cast<int>(hclen) + 4;
        if (nlen > (deflate64_ ? 288 : 286) || ndist > (deflate64_ ? 32 : 30))
            return error("too many length or distance symbols");
        std::uint8_t lengths[288 + 32] = {};
        for (int i = 0; i < ncode; ++i) {
            std::uint32_t v = 0;
            if (!bits(3, v)) return false;
            lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(v);
        }
        if (!dyn_lit_) {
            dyn_lit_ = std::make_unique<Huffman>();
            dyn_dist_ = std::make_unique<Huffman>();
        }
        Huffman& lencode = *dyn_lit_;  // borrowed for the code-length code, rebuilt below
        if (!lencode.build(lengths, 19)) return error("invalid code lengths set");
        // `lencode` has its own copy, so `lengths` can be overwritten while it decodes. Literal
        // and distance lengths form one run of at least 258, and a repeat may cross from one set
        // to the other.
        int i = 0;
        while (i < nlen + ndist) {
            int sym = 0;
            if (!decode(lencode, sym)) return false;
            if (sym < 16) {
                lengths[i++] = static_cast<std::uint8_t>(sym);
                continue;
            }
            // 16 repeats the previous length 3 to 6 times, 17 gives 3 to 10 zeros, 18 gives 11 to
            // 138.
            std::uint8_t value = 0;
            std::uint32_t repeat = 0;
            if (sym == 16) {
                if (i == 0) return error("repeat of no previous length");
                value = lengths[i - 1];
                if (!bits(2, repeat)) return false;
                repeat += 3;
            } else if (sym == 17) {
                if (!bits(3, repeat)) return false;
                repeat += 3;
            } else {
                if (!bits(7, repeat)) return false;
                repeat += 11;
            }
            if (i + static_cast<int>(repeat) > nlen + ndist) return error("too many code lengths");
            while (repeat--) lengths[i++] = value;
        }
        if (lengths[256] == 0) return error("no end-of-block code");
        if (!dyn_lit_->build(lengths, nlen)) return error("invalid literal/length code");
        if (!dyn_dist_->build(lengths + nlen, ndist)) return error("invalid distance code");
        lit_ = dyn_lit_.get();
        dist_ = dyn_dist_.get();
        return true;
    }

    bool codes(const Huffman& lit, const Huffman& dist) {
        const int max_dist_sym = deflate64_ ? 32 : 30;
        for (;;) {
            int sym = 0;
            if (!decode(lit, sym)) return false;
            if (sym < 256) {
                if (pos_ == kWindow + kFlushChunk && !flush()) return false;
                buf_[pos_++] = static_cast<std::uint8_t>(sym);
                ++total_;
                continue;
            }
            if (sym == 256) return true;
            const int li = sym - 257;
            if (li >= 29) return error("invalid literal/length symbol");
            std::uint32_t len = 0, extra = 0;
            if (li == 28 && deflate64_) {
                if (!bits(16, extra)) return false;
                len = 3 + extra;
            } else {
                if (!bits(kLengthExtra[li], extra)) return false;
                len = kLengthBase[li] + extra;
            }
            int dsym = 0;
            if (!decode(dist, dsym)) return false;
            if (dsym >= max_dist_sym) return error("invalid distance symbol");
            if (!bits(kDistExtra[dsym], extra)) return false;
            const std::uint32_t d = kDistBase[dsym] + extra;
            // buf_ starts uninitialised, so a reference must stay within the output so far. From
            // 64 KiB on, this passes for every distance, and flush() keeps that much.
            if (d > total_) return error("distance too far back");
            // Must come before `to` is taken, since a flush moves the data and pos_.
            if (!room(len)) return false;
            std::uint8_t* to = buf_.get() + pos_;
            const std::uint8_t* from = to - d;
            if (d >= len) {
                std::memcpy(to, from, len);
            } else if (d >= 8) {
                // Forward in steps of eight: each step reads only bytes already written; may run 7 bytes over.
                for (std::uint32_t k = 0; k < len; k += 8) std::memcpy(to + k, from + k, 8);
            } else {
                // Has to go byte by byte, as it reads what it has just written: after abc, d = 3
                // and len = 7 add abcabca.
                for (std::uint32_t k = 0; k < len; ++k) to[k] = from[k];
            }
            pos_ += len;
            total_ += len;
        }
    }

    ChunkSource& in_;
    ChunkSink& out_;
    bool deflate64_;
    // The space past window and flush chunk takes the up to 7 bytes by which the eight-byte copy
    // runs over.
    std::unique_ptr<std::uint8_t[]> buf_;
    std::size_t pos_ = 0, start_ = 0;
    std::uint64_t total_ = 0;
    const std::uint8_t* p_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    bool eof_ = false;
    // The next bit to read is the lowest; bits from nbits_ up are zero.
    std::uint64_t bitbuf_ = 0;
    int nbits_ = 0;
    std::unique_ptr<Huffman> fixed_lit_, fixed_dist_, dyn_lit_, dyn_dist_;
    const Huffman* lit_ = nullptr;
    const Huffman* dist_ = nullptr;
    std::string error_;
};

}  // namespace

Result<void> inflate_stream(ChunkSource& in, ChunkSink& out, DeflateVariant variant) {
    return Inflater(in, out, variant).run();
}

}  // namespace corvane::zip

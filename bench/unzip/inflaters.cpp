// Inflater comparison behind the choice of deflate decoder: zlib (streaming), ISA-L (streaming, with and
// without its own CRC-32) and libdeflate (whole buffers), each inflating one raw deflate stream of FILE
// (compressed here by zlib at level 6) and taking the CRC-32 of the output; five rounds, times in ms.
//   g++ -O2 bench/unzip/inflaters.cpp -o /tmp/inflaters -lz -lisal -ldeflate && /tmp/inflaters FILE
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
using clk = std::chrono::steady_clock;
// Compresses the input once, outside the timings, then hands the same compressed bytes to each
// decoder in turn. Each line prints output size and CRC-32 beside the time, so a decoder that
// stops early or goes wrong shows up as a differing figure.
int main(int argc, char** argv) {
    std::ifstream f(argv[1], std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(f)), {});
    // raw deflate compress with zlib level 6
    std::vector<unsigned char> comp(compressBound(raw.size()) + 1000);
    z_stream z{};
    // Negative window bits mean raw deflate with a 32 KiB window and no zlib header or trailer;
    // the decoders below are all set up for that bare form.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    z.next_in = (Bytef*)raw.data();
    z.avail_in = raw.size();
    z.next_out = comp.data();
    z.avail_out = comp.size();
    // One call with Z_FINISH completes the stream only if the output has room for all of it, which
    // is why comp is sized from compressBound.
    deflate(&z, Z_FINISH);
    size_t clen = z.total_out;
    deflateEnd(&z);
    printf("raw %zu comp %zu\n", raw.size(), clen);
    // The streaming decoders reuse the 64 KiB out buffer; libdeflate needs room for the entire
    // result, so whole has the raw size.
    std::vector<unsigned char> out(1 << 16), whole(raw.size());
    for (int rep = 0; rep < 5; rep++) {
        {
            auto t = clk::now();
            z_stream d{};
            inflateInit2(&d, -15);
            d.next_in = comp.data();
            d.avail_in = clen;
            size_t tot = 0;
            uLong crc = 0;
            int r;
            do {
                // The buffer is offered afresh on each turn and the last turn's bytes are
                // overwritten, so they must be checksummed first. 150,000 bytes come out as
                // 65,536, 65,536 and 18,928.
                d.next_out = out.data();
                d.avail_out = out.size();
                // The last piece arrives together with Z_STREAM_END; it is still counted because
                // the loop tests r only after adding it.
                r = inflate(&d, Z_NO_FLUSH);
                crc = crc32(crc, out.data(), out.size() - d.avail_out);
                tot += out.size() - d.avail_out;
            } while (r == Z_OK);
            inflateEnd(&d);
            printf("zlib   %6.1f ms %zu crc %lx\n", std::chrono::duration<double, std::milli>(clk::now() - t).count(),
                   tot, crc);
        }
        {
            auto t = clk::now();
            inflate_state s;
            isal_inflate_init(&s);
            // Zero means plain deflate with no checksum by ISA-L; zlib's crc32 does that work
            // below, as in the first case.
            s.crc_flag = 0;
            size_t tot = 0;
            uLong crc = 0;
            std::vector<unsigned char> in(1 << 16);
            size_t pos = 0;
            int r;
            do {
                // Refills only once the decoder has used up the input, because next_in points into
                // this buffer and an earlier copy would overwrite unread bytes.
                if (s.avail_in == 0 && pos < clen) {
                    size_t n = std::min(in.size(), clen - pos);
                    memcpy(in.data(), comp.data() + pos, n);
                    pos += n;
                    s.next_in = in.data();
                    s.avail_in = n;
                }
                s.next_out = out.data();
                s.avail_out = out.size();
                // ISA-L returns ISAL_DECOMP_OK also when it merely needs more input or output
                // space, so the end of the stream is read from block_state.
                r = isal_inflate(&s);
                size_t got = out.size() - s.avail_out;
                crc = crc32(crc, out.data(), got);
                tot += got;
            } while (r == ISAL_DECOMP_OK && s.block_state != ISAL_BLOCK_FINISH);
            printf("isal   %6.1f ms %zu crc %lx r%d\n",
                   std::chrono::duration<double, std::milli>(clk::now() - t).count(), tot, crc, r);
        }
        {
            auto t = clk::now();
            inflate_state s;
            isal_inflate_init(&s);
            // ISA-L computes the CRC-32 itself while inflating and expects no gzip header; the
            // result is read from s.crc, so this loop makes no crc32 call.
            s.crc_flag = ISAL_GZIP_NO_HDR;
            size_t tot = 0;
            std::vector<unsigned char> in(1 << 16);
            size_t pos = 0;
            int r;
            do {
                if (s.avail_in == 0 && pos < clen) {
                    size_t n = std::min(in.size(), clen - pos);
                    memcpy(in.data(), comp.data() + pos, n);
                    pos += n;
                    s.next_in = in.data();
                    s.avail_in = n;
                }
                s.next_out = out.data();
                s.avail_out = out.size();
                r = isal_inflate(&s);
                tot += out.size() - s.avail_out;
            } while (r == ISAL_DECOMP_OK && s.block_state != ISAL_BLOCK_FINISH);
            printf("isal+crc %6.1f ms %zu crc %x r%d\n",
                   std::chrono::duration<double, std::milli>(clk::now() - t).count(), tot, s.crc, r);
        }
        {
            auto t = clk::now();
            auto* d = libdeflate_alloc_decompressor();
            size_t got;
            // Decodes in one call with no loop, which works because the output size is known
            // beforehand; got receives the bytes written.
            libdeflate_deflate_decompress(d, comp.data(), clen, whole.data(), whole.size(), &got);
            // A second pass over the finished output, still inside the timed span so that the
            // comparison includes the checksum.
            uint32_t crc = libdeflate_crc32(0, whole.data(), got);
            printf("libdeflate %6.1f ms %zu crc %x\n",
                   std::chrono::duration<double, std::milli>(clk::now() - t).count(), got, crc);
            libdeflate_free_decompressor(d);
        }
    }
}

/*
 * Turns the bytes of a ZIP archive into a list of entries and streams the data of a chosen one.
 * Archive::open works from the back: read_end locates the central directory, which is loaded
 * whole, parsed, and checked so that no two local records overlap. open_entry depends on that
 * work, since next_ and cd_offset_ give the limit it holds a record to, and its OpenEntry is what
 * read takes. read puts a RangeReader before decompress and a CheckingSink behind it, so sizes and
 * CRC are judged here and not in the decoders.
 */
#include "commands/download/zip_archive.hpp"

#include <isa-l/crc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "commands/download/zip_methods.hpp"
#include "core/os_error.hpp"
#include "core/utf8.hpp"

namespace corvane::zip {
namespace {

constexpr std::uint32_t kEndSig = 0x06054b50, kEnd64Sig = 0x06064b50, kLocator64Sig = 0x07064b50,
                        kCentralSig = 0x02014b50, kLocalSig = 0x04034b50;
// These are the fixed parts only; names, extra fields and comments follow them, with lengths
// stated inside. kEndSize and kCentralSize also serve as lower bounds when stated sizes are
// checked.
constexpr std::size_t kEndSize = 22, kLocatorSize = 20, kEnd64Size = 56, kCentralSize = 46, kLocalSize = 30;
constexpr std::size_t kReadChunk = 256 * 1024;

Error invalid(const std::string& what) { return fail("invalid Zip archive: " + what); }
Error unsupported(const std::string& what) { return fail("unsupported Zip archive: " + what); }

// Built byte by byte, so the result doesn't depend on alignment or on the host's byte order. le32
// and le64 widen the upper half before shifting it: a 16-bit value promoted to int could overflow
// when shifted by 16.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | static_cast<std::uint32_t>(le16(p + 2)) << 16; }
std::uint64_t le64(const std::uint8_t* p) { return le32(p) | static_cast<std::uint64_t>(le32(p + 4)) << 32; }

// pread takes its own offset and leaves the descriptor's position alone, so the caller's other use
// of it isn't disturbed. The size is the one given at construction and isn't measured again.
class FileBytes final : public RandomAccess {
public:
    FileBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t size() const override { return size_; }
    Result<void> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // pread may deliver fewer bytes than asked, so `out` and `offset` advance together until
        // nothing is left to fill. An interrupted call is repeated with both unchanged.
        while (!out.empty()) {
            const ssize_t n = ::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
            if (n < 0) {
                if (errno == EINTR) continue;
                return fail(last_os_error_text());
            }
            if (n == 0) return invalid("the file ends early");  // shrank while we read it
            out = out.subspan(static_cast<std::size_t>(n));
            offset += static_cast<std::uint64_t>(n);
        }
        return {};
    }

private:
    int fd_;
    std::uint64_t size_;
};

class MemoryBytes final : public RandomAccess {
public:
    explicit MemoryBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    Result<void> read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // memcpy checks no bounds, so this relies on the range checks that read_end, open and
        // open_entry make before they read.
        std::memcpy(out.data(), bytes_.data() + offset, out.size());
        return {};
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// Code page 437, the names' encoding when the UTF-8 flag is off: the upper half as Unicode code points.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

std::string entry_name(std::string_view raw, bool utf8_flag) {
    // Unflagged names that already read as UTF-8 are taken as such: Info-ZIP's zip stores them so on Linux.
    if (utf8_flag || utf8::is_valid(raw)) return utf8::lossy(raw);
    std::string out;
    for (unsigned char c : raw) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const char16_t u = kCp437High[c - 0x80];
        // Table values below 0x800 take two UTF-8 bytes, the others three: U+00E9 becomes C3 A9,
        // U+2591 becomes E2 96 91. A four-byte form is never needed, since the values fit in 16
        // bits.
        if (u < 0x800) {
            out += static_cast<char>(0xC0 | u >> 6);
        } else {
            out += static_cast<char>(0xE0 | u >> 12);
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
    return out;
}

// Reads the compressed data of one entry in bounded chunks.
class RangeReader final : public ChunkSource {
public:
    // The buffer is no larger than the entry, so a 10-byte entry doesn't cost 256 KiB, and it has
    // at least one byte even when the entry is empty.
    RangeReader(RandomAccess& bytes, std::uint64_t offset, std::uint64_t length)
        : bytes_(bytes),
          offset_(offset),
          left_(length),
          buf_(new std::uint8_t[std::min<std::uint64_t>(kReadChunk, std::max<std::uint64_t>(length, 1))]),
          cap_(std::min<std::uint64_t>(kReadChunk, std::max<std::uint64_t>(length, 1))) {}

    Result<std::span<const std::uint8_t>> next() override {
        if (left_ == 0) return std::span<const std::uint8_t>{};
        // A 600 KiB entry comes out as 256, 256 and 88 KiB, and then as the empty span above,
        // which marks the end.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, cap_));
        auto r = bytes_.read_at(offset_, {buf_.get(), n});
        if (!r) return r.take_error();
        offset_ += n;
        left_ -= n;
        return std::span<const std::uint8_t>(buf_.get(), n);
    }

private:
    RandomAccess& bytes_;
    std::uint64_t offset_, left_;
    std::unique_ptr<std::uint8_t[]> buf_;
    std::size_t cap_;
};

// Keeps the CRC-32 and the count of what passes, and refuses more than the directory promised.
class CheckingSink final : public ChunkSink {
public:
    CheckingSink(ChunkSink& out, std::uint64_t limit) : out_(out), limit_(limit) {}
    Result<void> put(std::span<const std::uint8_t> bytes) override {
        // count_ never exceeds limit_, so this subtraction can't wrap, while adding the piece's
        // size to count_ could. With a limit of 100 and 90 bytes counted, a piece of 11 is refused
        // before any of it reaches out_.
        if (bytes.size() > limit_ - count_) return fail("entry data is longer than its recorded size");
        count_ += bytes.size();
        // The previous result goes back in as the seed, so the CRC runs on across pieces however
        // the decoder cuts them.
        crc_ = crc32_gzip_refl(crc_, bytes.data(), bytes.size());
        return out_.put(bytes);
    }
    std::uint64_t count() const { return count_; }
    std::uint32_t crc() const { return crc_; }

private:
    ChunkSink& out_;
    std::uint64_t limit_;
    std::uint64_t count_ = 0;
    std::uint32_t crc_ = 0;
};

// Taken from the classic end record or, when a ZIP64 locator stands before it, wholly from the
// 64-bit one.
struct EndRecord {
    std::uint64_t entries = 0, cd_size = 0, cd_offset = 0;
};

// Scans for the end record, lets a ZIP64 record replace its values, then checks that the directory
// fits in front of those records. open sizes its allocations by the answer, so cd_size and entries
// must be bounded by the archive's length before this returns.
Result<EndRecord> read_end(RandomAccess& bytes) {
    const std::uint64_t size = bytes.size();
    if (size < kEndSize) return invalid("could not find the end of the central directory");
    // The end record sits in the last 22 bytes plus a comment of up to 65535 bytes.
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndSize + 0xFFFF));
    std::vector<std::uint8_t> buf(tail);
    const std::uint64_t base = size - tail;
    auto r = bytes.read_at(base, buf);
    if (!r) return r.take_error();
    // One past the last candidate, because the loop decrements before it looks: for an archive of
    // 100 bytes it starts at 79 and tries 78 first.
    std::size_t at = tail - kEndSize + 1;
    bool found = false;
    while (at-- > 0) {
        // The signature can also occur by chance, for instance in the comment, so a match counts
        // only if its stated comment fits into the bytes that follow. Bytes left over after the
        // comment are accepted.
        if (le32(&buf[at]) == kEndSig && at + kEndSize + le16(&buf[at + 20]) <= tail) {
            found = true;
            break;
        }
    }
    if (!found) return invalid("could not find the end of the central directory");
    const std::uint8_t* e = &buf[at];
    const std::uint64_t end_pos = base + at;
    if (le16(e + 4) != 0 || le16(e + 6) != 0 || le16(e + 8) != le16(e + 10))
        return unsupported("archives spanning several disks are not supported");
    EndRecord rec{le16(e + 10), le32(e + 12), le32(e + 16)};
    std::uint64_t cd_end_limit = end_pos;

    // ZIP64: a locator right before the end record points at the 64-bit end record.
    if (end_pos >= kLocatorSize) {
        std::uint8_t loc[kLocatorSize];
        auto lr = bytes.read_at(end_pos - kLocatorSize, loc);
        if (!lr) return lr.take_error();
        if (le32(loc) == kLocator64Sig) {
            const std::uint64_t off = le64(loc + 8);
            if (le32(loc + 4) != 0 || le32(loc + 16) > 1)
                return unsupported("archives spanning several disks are not supported");
            // Compared by subtraction, so a huge `off` can't wrap around. The 56-byte record must
            // end at or before the locator: with the locator at 1000, the highest `off` accepted
            // is 944.
            if (off > end_pos - kLocatorSize || end_pos - kLocatorSize - off < kEnd64Size)
                return invalid("the ZIP64 end record lies outside the file");
            std::uint8_t e64[kEnd64Size];
            auto er = bytes.read_at(off, e64);
            if (!er) return er.take_error();
            if (le32(e64) != kEnd64Sig) return invalid("bad ZIP64 end record");
            if (le32(e64 + 16) != 0 || le32(e64 + 20) != 0 || le64(e64 + 24) != le64(e64 + 32))
                return unsupported("archives spanning several disks are not supported");
            rec = {le64(e64 + 32), le64(e64 + 40), le64(e64 + 48)};
            // The directory now has to end before the ZIP64 record, which itself comes before the
            // end record.
            cd_end_limit = off;
        }
    }
    if (rec.cd_offset > cd_end_limit || rec.cd_size > cd_end_limit - rec.cd_offset)
        return invalid("the central directory lies outside the file");
    // An entry takes at least 46 bytes, so a directory of 460 bytes can hold 10 at most. This
    // keeps a false count from driving the reserve in open.
    if (rec.entries > rec.cd_size / kCentralSize) return invalid("the central directory is too small for its entries");
    return rec;
}

// Applies the ZIP64 extra field (id 1) to the fields that overflowed 32 bits.
Result<void> apply_zip64(Entry& e, std::span<const std::uint8_t> extra, bool need_usize, bool need_csize,
                         bool need_offset) {
    if (!need_usize && !need_csize && !need_offset) return {};
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const std::uint16_t id = le16(&extra[at]);
        const std::uint16_t len = le16(&extra[at + 2]);
        // A field that claims more than the extra data holds ends the search, which then reports
        // the ZIP64 field as missing.
        if (at + 4 + len > extra.size()) break;
        if (id == 1) {
            const std::uint8_t* p = &extra[at + 4];
            std::size_t left = len;
            // The 64-bit values carry no tags: they stand in the order uncompressed size,
            // compressed size, offset, and only the needed ones are taken. If the offset alone
            // overflowed, it is the first 8 bytes; if the uncompressed size did too, the offset is
            // the second 8. Changing the order of the calls below would mix the fields up.
            auto take = [&](std::uint64_t& field) {
                if (left < 8) return false;
                field = le64(p);
                p += 8;
                left -= 8;
                return true;
            };
            if ((need_usize && !take(e.uncompressed_size)) || (need_csize && !take(e.compressed_size)) ||
                (need_offset && !take(e.local_header_offset)))
                return invalid("ZIP64 extra field too short");
            return {};
        }
        at += 4 + len;
    }
    return invalid("ZIP64 extra field missing");
}

}  // namespace

std::unique_ptr<RandomAccess> file_bytes(int fd, std::uint64_t size) { return std::make_unique<FileBytes>(fd, size); }
std::unique_ptr<RandomAccess> memory_bytes(std::span<const std::uint8_t> bytes) {
    return std::make_unique<MemoryBytes>(bytes);
}

Result<Archive> Archive::open(std::unique_ptr<RandomAccess> bytes) {
    auto found = read_end(*bytes);
    if (!found) return found.take_error();
    const EndRecord end = *found;
    std::vector<std::uint8_t> cd(static_cast<std::size_t>(end.cd_size));
    if (!cd.empty()) {
        auto r = bytes->read_at(end.cd_offset, cd);
        if (!r) return r.take_error();
    }
    Archive a;
    a.entries_.reserve(static_cast<std::size_t>(end.entries));
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < end.entries; ++i) {
        // `at` never passes cd.size(), because the length check below covers the whole entry
        // before `at` moves on, so the difference can't wrap. With nothing left it is 0, and the
        // signature isn't read.
        if (cd.size() - at < kCentralSize || le32(&cd[at]) != kCentralSig)
            return invalid("bad central directory header");
        const std::uint8_t* h = &cd[at];
        const std::size_t name_len = le16(h + 28), extra_len = le16(h + 30), comment_len = le16(h + 32);
        if (cd.size() - at - kCentralSize < name_len + extra_len + comment_len)
            return invalid("central directory entry runs past the directory");
        Entry e;
        e.flags = le16(h + 8);
        e.method = le16(h + 10);
        e.crc32 = le32(h + 16);
        e.compressed_size = le32(h + 20);
        e.uncompressed_size = le32(h + 24);
        e.local_header_offset = le32(h + 42);
        const auto raw_name = std::string_view(reinterpret_cast<const char*>(h + kCentralSize), name_len);
        e.name = entry_name(raw_name, e.flags & 0x800);
        auto z = apply_zip64(e, {h + kCentralSize + name_len, extra_len}, e.uncompressed_size == 0xFFFFFFFF,
                             e.compressed_size == 0xFFFFFFFF, e.local_header_offset == 0xFFFFFFFF);
        if (!z) return z.take_error();
        // 0xFFFF is the ZIP64 mark for a value kept elsewhere; it is let through because read_end
        // has already refused archives on several disks.
        if (le16(h + 34) != 0 && le16(h + 34) != 0xFFFF)
            return unsupported("archives spanning several disks are not supported");
        a.entries_.push_back(std::move(e));
        at += kCentralSize + name_len + extra_len + comment_len;
    }
    // Every entry's local record (header and data) must lie in bytes of its own, before the central
    // directory: records sharing data would write it again for each. In offset order, a record ends where
    // the next begins; its exact length needs the local header, read by open_entry, so here it counts at
    // least the fixed header and the compressed data.
    const std::size_t n = a.entries_.size();
    std::vector<std::pair<std::uint64_t, std::size_t>> by_offset(n);
    // Sorting pairs leaves entries_ itself in directory order, which is what the indexes given to
    // open_entry refer to. Two entries with the same offset become neighbours, so the first of
    // them gets a record of length 0 and is refused below.
    for (std::size_t i = 0; i < n; ++i) by_offset[i] = {a.entries_[i].local_header_offset, i};
    std::sort(by_offset.begin(), by_offset.end());
    // record_end and overlap read cd_offset_ and next_, so this is set before the loop, and the
    // loop fills next_[i] before it asks for record_end(i).
    a.cd_offset_ = end.cd_offset;
    a.next_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = by_offset[k].second;
        a.next_[i] = k + 1 < n ? by_offset[k + 1].second : n;
        const std::uint64_t offset = by_offset[k].first, record_end = a.record_end(i);
        // Each test guards the subtraction in the next, so none can wrap. An entry at offset 0
        // with 100 compressed bytes needs the following record, or the directory, at 130 or later.
        if (offset > record_end || record_end - offset < kLocalSize ||
            record_end - offset - kLocalSize < a.entries_[i].compressed_size)
            return a.overlap(i);
    }
    a.bytes_ = std::move(bytes);
    return a;
}

std::uint64_t Archive::record_end(std::size_t index) const {
    return next_[index] < entries_.size() ? entries_[next_[index]].local_header_offset : cd_offset_;
}

Error Archive::overlap(std::size_t index) const {
    if (next_[index] == entries_.size())
        return invalid("the local record of " + entries_[index].name + " runs into the central directory");
    return invalid("the local records of " + entries_[index].name + " and " + entries_[next_[index]].name + " overlap");
}

Result<OpenEntry> Archive::open_entry(std::size_t index) {
    if (index >= entries_.size()) return invalid("no entry " + std::to_string(index));
    const Entry& e = entries_[index];
    // Bit 0: traditional or strong encryption; bit 6: strong encryption; method 99: AES.
    if ((e.flags & 0x1) || (e.flags & 0x40) || e.method == method::kAes)
        return unsupported("encrypted entry " + e.name + " is not supported");
    if (!method_supported(e.method))
        return unsupported("compression method " + std::to_string(e.method) + " of " + e.name + " is not supported");
    // open() saw the fixed header and the compressed data fit before the record's end, inside the file.
    const std::uint64_t end = record_end(index);
    std::uint8_t h[kLocalSize];
    auto r = bytes_->read_at(e.local_header_offset, h);
    if (!r) return r.take_error();
    if (le32(h) != kLocalSig) return invalid("bad local file header of " + e.name);
    // The lengths come from the local header, as its extra field may differ in length from the
    // directory's. A header at 0 with a 5-byte name and no extra field puts the data at 35, and
    // 100 compressed bytes then need a record end of at least 135.
    const std::uint64_t data = e.local_header_offset + kLocalSize + le16(h + 26) + le16(h + 28);
    if (data > end || end - data < e.compressed_size) return overlap(index);
    // Stored data is copied as it is, so differing sizes could only fail in read, after bytes had
    // gone out.
    if (e.method == method::kStored && e.compressed_size != e.uncompressed_size)
        return invalid("stored entry " + e.name + " has differing sizes");
    // The pointer leads into entries_, so the result must not outlive the archive.
    return OpenEntry{&e, data};
}

Result<void> Archive::read(const OpenEntry& open, ChunkSink& out) {
    const Entry& e = *open.entry;
    // `in` ends at the compressed size and `check` refuses bytes beyond the uncompressed one, so a
    // decoder can neither read into the next record nor deliver too much.
    RangeReader in(*bytes_, open.data_offset, e.compressed_size);
    CheckingSink check(out, e.uncompressed_size);
    auto r = decompress(e, in, check);
    if (!r) return r;
    // Surplus data has already failed in CheckingSink::put, so only a shortfall is left to find.
    // Both checks run after the last piece has gone to `out`, so a caller must discard what it
    // received when this fails.
    if (check.count() != e.uncompressed_size) return fail("entry data is shorter than its recorded size");
    if (check.crc() != e.crc32) return fail("invalid checksum");
    return {};
}

}  // namespace corvane::zip

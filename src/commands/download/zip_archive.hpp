// Our ZIP archive reader: the central directory in its own order, entries opened by index and decompressed
// as a stream (stored, deflate, Deflate64, bzip2, LZMA, Zstandard, XZ) with the size and CRC-32 checked.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "commands/download/zip_stream.hpp"
#include "core/result.hpp"

namespace corvane::zip {

// The archive's bytes, read at any offset.
class RandomAccess {
public:
    virtual ~RandomAccess() = default;
    virtual std::uint64_t size() const = 0;
    // Fills `out` from `offset`; the caller keeps within size().
    virtual Result<void> read_at(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

// An open file, read with pread; the descriptor stays the caller's.
std::unique_ptr<RandomAccess> file_bytes(int fd, std::uint64_t size);
// Bytes held in memory by the caller.
std::unique_ptr<RandomAccess> memory_bytes(std::span<const std::uint8_t> bytes);

namespace method {
inline constexpr std::uint16_t kStored = 0, kDeflate = 8, kDeflate64 = 9, kBzip2 = 12, kLzma = 14, kZstdOld = 20,
                               kZstd = 93, kXz = 95, kAes = 99;
}

struct Entry {
    std::string name;  // UTF-8: as stored when flagged or valid UTF-8, else read as code page 437
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint64_t local_header_offset = 0;
};

// An entry checked for reading: where its data starts.
struct OpenEntry {
    const Entry* entry;
    std::uint64_t data_offset;
};

class Archive {
public:
    // Reads the end records and the whole central directory; every size and offset is checked against the
    // archive's length, and the entries' local records against each other (no two share a byte).
    static Result<Archive> open(std::unique_ptr<RandomAccess> bytes);

    const std::vector<Entry>& entries() const { return entries_; }

    // Checks the local header, that the record ends before the next one, the method and that the entry is
    // not encrypted.
    Result<OpenEntry> open_entry(std::size_t index);

    // Streams the decompressed data to `out`; fails when the data is damaged, longer or shorter than the
    // directory says, or its CRC-32 differs. Memory stays bounded whatever the sizes.
    Result<void> read(const OpenEntry& entry, ChunkSink& out);

private:
    // Where an entry's local record must end: the next record's start, in offset order, or the directory's.
    std::uint64_t record_end(std::size_t index) const;
    Error overlap(std::size_t index) const;

    std::unique_ptr<RandomAccess> bytes_;
    std::vector<Entry> entries_;
    std::vector<std::size_t> next_;  // per entry, the entry whose record follows it; entries_.size() for none
    std::uint64_t cd_offset_ = 0;
};

}  // namespace corvane::zip

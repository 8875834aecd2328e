// libFuzzer target for the ZIP reader: any bytes as an archive, every entry opened and read to the end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "commands/download/zip_archive.hpp"

namespace {

// Drops the output; stops an entry after 4 MiB so inputs that claim huge sizes stay quick.
class NullSink final : public corvane::zip::ChunkSink {
public:
    corvane::Result<void> put(std::span<const std::uint8_t> bytes) override {
        total_ += bytes.size();
        if (total_ > (4u << 20)) return corvane::fail("enough");
        return {};
    }

private:
    std::size_t total_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto archive = corvane::zip::Archive::open(corvane::zip::memory_bytes({data, size}));
    if (!archive) return 0;
    const std::size_t n = std::min<std::size_t>(archive->entries().size(), 64);
    // The local records (header to the end of the data) of the entries that open never share a byte.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> records;
    for (std::size_t i = 0; i < n; ++i) {
        auto open = archive->open_entry(i);
        if (!open) continue;
        records.emplace_back(open->entry->local_header_offset, open->data_offset + open->entry->compressed_size);
        NullSink sink;
        (void)archive->read(*open, sink);
    }
    std::sort(records.begin(), records.end());
    for (std::size_t k = 1; k < records.size(); ++k)
        if (records[k].first < records[k - 1].second) __builtin_trap();
    return 0;
}

// Whole-file replacement that never leaves a partial file: temp file in the same folder, fsync, rename.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.hpp"

namespace corvane {

// A file written beside its target under a temporary name, which replaces the target whole on `commit` and is
// removed when dropped uncommitted. Error texts are OS error texts.
class AtomicTempFile {
public:
    AtomicTempFile() = default;
    AtomicTempFile(const AtomicTempFile&) = delete;
    AtomicTempFile& operator=(const AtomicTempFile&) = delete;
    ~AtomicTempFile() { discard(); }

    // Creates it exclusively in `target`'s folder with `mode` (less the umask).
    Result<void> open(const std::filesystem::path& target, mode_t mode);
    Result<void> write(std::string_view bytes);
    // Flushes it to disk, gives it `final_mode` (exactly) if set, closes it and renames it over the target.
    Result<void> commit(std::optional<mode_t> final_mode = std::nullopt);
    // Closes and removes it; nothing happens to the target.
    void discard();
    const std::filesystem::path& path() const { return temp_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
};

// Error texts are OS error texts ("... (os error N)").
Result<void> write_file_atomic(const std::filesystem::path& file, std::string_view bytes);

// True for the names write_file_atomic gives its temporary files: ".<target>.corvane-<16 hex>.tmp", or
// ".corvane-<16 hex>.tmp" where the target's name is too long to carry.
bool is_atomic_temp_name(std::string_view file_name);

// Removes, below `root` (links not followed), the temporary files that writes of an earlier run left when they
// were cut off. Files of writes of this process are never touched. Answers how many were removed.
std::size_t sweep_cut_off_writes(const std::filesystem::path& root);

}  // namespace corvane

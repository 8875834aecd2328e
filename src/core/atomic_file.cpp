#include "core/atomic_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/os_error.hpp"

namespace corvane {

namespace {
constexpr std::string_view kTempMark = ".corvane-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempHexLen = 16;

// Temporary files older than this process are what a cut-off write of an earlier run left behind; newer ones may
// belong to a write in flight and are never removed. File systems stamp files with the coarse clock, which lags the
// precise one by up to a tick: against a precise start, a file made just after it would count as older.
const timespec kProcessStart = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}();

bool before_process_start(const struct stat& st) {
    if (st.st_mtim.tv_sec != kProcessStart.tv_sec) return st.st_mtim.tv_sec < kProcessStart.tv_sec;
    return st.st_mtim.tv_nsec < kProcessStart.tv_nsec;
}

std::string random_hex() {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    std::uint64_t v = rng();
    for (std::size_t i = 0; i < kTempHexLen; ++i) out += hex[(v >> (i * 4)) & 15];
    return out;
}

// The temporary name carries its target's name, so a leftover can be traced to the file it was meant to replace.
std::string temp_name(const std::string& target) {
    std::string name = "." + target + std::string(kTempMark) + random_hex() + std::string(kTempSuffix);
    if (name.size() > NAME_MAX) name = std::string(kTempMark) + random_hex() + std::string(kTempSuffix);
    return name;
}

bool is_hex_tail(std::string_view tail) {
    if (tail.size() != kTempHexLen + kTempSuffix.size() || !tail.ends_with(kTempSuffix)) return false;
    for (char c : tail.substr(0, kTempHexLen))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Removes the leftovers of earlier runs' writes of this one target, once per target and process.
void remove_leftovers_of(const std::filesystem::path& dir, const std::string& target) {
    static std::mutex mutex;
    static std::unordered_set<std::string> done;
    {
        std::lock_guard lock(mutex);
        if (!done.insert((dir / target).string()).second) return;
    }
    const std::string prefix = "." + target + std::string(kTempMark);
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return;
    while (dirent* entry = ::readdir(folder)) {
        std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || !is_hex_tail(name.substr(prefix.size()))) continue;
        struct stat st {};
        if (::fstatat(::dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) && before_process_start(st)) ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

std::size_t sweep_folder(int dir_fd) {
    DIR* folder = ::fdopendir(dir_fd);
    if (!folder) {
        ::close(dir_fd);
        return 0;
    }
    std::size_t removed = 0;
    while (dirent* entry = ::readdir(folder)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(::dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            int child = ::openat(::dirfd(folder), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) removed += sweep_folder(child);
            continue;
        }
        if (S_ISREG(st.st_mode) && is_atomic_temp_name(name) && before_process_start(st) &&
            ::unlinkat(::dirfd(folder), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(folder);
    return removed;
}
}  // namespace

bool is_atomic_temp_name(std::string_view name) {
    const std::size_t tail = kTempMark.size() + kTempHexLen + kTempSuffix.size();
    if (name.size() < tail || !is_hex_tail(name.substr(name.size() - kTempHexLen - kTempSuffix.size()))) return false;
    const std::string_view head = name.substr(0, name.size() - tail);
    if (name.substr(head.size(), kTempMark.size()) != kTempMark) return false;
    // Either the bare form, or "." followed by a non-empty target name.
    return head.empty() || (head.size() >= 2 && head[0] == '.');
}

std::size_t sweep_cut_off_writes(const std::filesystem::path& root) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    return sweep_folder(fd);
}

Result<void> AtomicTempFile::open(const std::filesystem::path& target, mode_t mode) {
    discard();
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string name = target.filename().string();
    remove_leftovers_of(dir, name);
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::filesystem::path temp = dir / temp_name(name);
        fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            target_ = target;
            temp_ = std::move(temp);
            return {};
        }
        if (errno != EEXIST) return fail(last_os_error_text());
    }
    return fail(os_error_text(EEXIST));
}

Result<void> AtomicTempFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            discard();
            return fail(os_error_text(err));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result<void> AtomicTempFile::commit(std::optional<mode_t> final_mode) {
    const auto abandon = [this](int err) {
        discard();
        return fail(os_error_text(err));
    };
    if (::fsync(fd_) != 0) return abandon(errno);
    if (final_mode && ::fchmod(fd_, *final_mode) != 0) return abandon(errno);
    if (::close(std::exchange(fd_, -1)) != 0) return abandon(errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return abandon(errno);
    temp_.clear();
    // Make the rename itself durable; a failure here no longer affects what readers see.
    const std::filesystem::path dir = target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

void AtomicTempFile::discard() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

Result<void> write_file_atomic(const std::filesystem::path& file, std::string_view bytes) {
    AtomicTempFile temp;
    if (auto made = temp.open(file, 0666); !made) return made;
    if (auto written = temp.write(bytes); !written) return written;
    return temp.commit();
}

}  // namespace corvane

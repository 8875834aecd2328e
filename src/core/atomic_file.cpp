#include "core/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "core/os_error.hpp"

namespace corvane {

namespace {
constexpr std::string_view kTempPrefix = ".corvane-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempHexLen = 16;

std::string temp_name() {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    static constexpr char hex[] = "0123456789abcdef";
    std::string name(kTempPrefix);
    std::uint64_t v = rng();
    for (std::size_t i = 0; i < kTempHexLen; ++i) name += hex[(v >> (i * 4)) & 15];
    name += kTempSuffix;
    return name;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};
}  // namespace

bool is_atomic_temp_name(std::string_view name) {
    if (name.size() != kTempPrefix.size() + kTempHexLen + kTempSuffix.size()) return false;
    if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return false;
    for (char c : name.substr(kTempPrefix.size(), kTempHexLen))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

Result<void> write_file_atomic(const std::filesystem::path& file, std::string_view bytes) {
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::filesystem::path temp;
    int raw = -1;
    for (int attempt = 0; attempt < 8 && raw < 0; ++attempt) {
        temp = dir / temp_name();
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) return fail(last_os_error_text());
    }
    if (raw < 0) return fail(os_error_text(EEXIST));
    Fd fd(raw);
    const auto abandon = [&](int err) {
        ::close(fd.release());
        ::unlink(temp.c_str());
        return fail(os_error_text(err));
    };

    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd.get(), p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return abandon(errno);
    if (::close(fd.release()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail(os_error_text(err));
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return fail(os_error_text(err));
    }
    // Make the rename itself durable; a failure here no longer affects what readers see.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

}  // namespace corvane

/*
 * Reads a file in 64 KiB chunks until end of file, appending to the caller's string and enforcing
 * a size limit.
 */
#include "core/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace corvane {

bool read_whole_file(const std::filesystem::path& file, std::string& out, int& err, std::size_t max) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    struct stat st {};
    // The reported size is only a hint for reserving; the loop reads whatever is really there.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(std::min(static_cast<std::size_t>(st.st_size), max));
    char buf[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved before close, which may overwrite errno.
            err = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // Subtracting avoids overflow, but needs out to hold no more than max on entry. Exactly
        // max bytes are accepted.
        if (static_cast<std::size_t>(n) > max - out.size()) {
            err = EFBIG;
            ::close(fd);
            return false;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace corvane

/*
 * Writes bytes to a file descriptor until all are taken; the old content goes at open, so a later
 * failure leaves the file empty or partly written.
 */
#include "core/write_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace corvane {

bool write_whole_file(const std::filesystem::path& file, std::string_view bytes, int& err, bool* opened) {
    if (opened) *opened = false;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        err = errno;
        return false;
    }
    if (opened) *opened = true;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so each round continues from done.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // close can report a delayed write error, so success waits for it.
    if (::close(fd) != 0) {
        err = errno;
        return false;
    }
    return true;
}

}  // namespace corvane

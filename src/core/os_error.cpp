/*
 * Formats error numbers and error codes as one style of text, for example "No such file or
 * directory (os error 2)" for ENOENT.
 */
#include "core/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace corvane {

std::string os_error_text(int errnum) {
    char buf[256];
    // GNU strerror_r may return a static string instead of filling buf.
    const char* msg = strerror_r(errnum, buf, sizeof buf);
    std::string text = msg ? msg : "Unknown error";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text + " (os error " + std::to_string(errnum) + ")";
}

std::string os_error_text(const std::error_code& ec) {
    // Only these categories carry errno values; another category's number would get an unrelated
    // system message.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return os_error_text(ec.value());
    return ec.message();
}

// Call it straight after the failing call, before anything else can change errno.
std::string last_os_error_text() { return os_error_text(errno); }

}  // namespace corvane

// Operating-system error texts in the host's one form: "<system message> (os error N)".
#pragma once

#include <string>
#include <system_error>

namespace corvane {

std::string os_error_text(int errnum);
std::string os_error_text(const std::error_code& ec);
// The text for the current errno.
std::string last_os_error_text();

}  // namespace corvane

// The standard reason phrases of HTTP status codes, for error texts.
#pragma once

#include <string>

namespace corvane::download {

// "404 Not Found"; a code without a registered phrase reads "<code> <unknown status code>".
std::string status_text(long code);

}  // namespace corvane::download

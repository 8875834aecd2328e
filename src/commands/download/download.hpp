// The two download commands: the whole body into memory, or streamed to disk with progress events.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/download/http_get.hpp"
#include "core/json.hpp"
#include "core/result.hpp"
#include "shared/app.hpp"

namespace corvane::download {

// The last name of `save_path`, or the whole path when it ends in no name ("..", "/").
std::string display_file_name(std::string_view save_path);

// The address with any user name and password replaced by "***", for logs, events and error texts.
std::string redact_credentials(std::string_view url);

// The whole-number share of `downloaded` in `total` (0 while the total is unknown), held within 0..255.
std::uint8_t percentage(std::uint64_t downloaded, std::uint64_t total);

// Both refuse a relative `save_path`. The body goes to a temporary file beside it, which replaces it only once the
// body is complete; a failure leaves what was at `save_path` as it was. A transfer that receives nothing for
// `stall` ends.

// Answers "<file name> (<bytes> 字节)".
Result<json> download_file(const std::string& url, const std::string& save_path,
                           std::chrono::seconds stall = kStallTime);

// Emits "download-progress" per chunk, then "download-complete" or one "download-error".
Result<json> download_file_with_progress(const AppHandle& app, const std::string& id, const std::string& url,
                                         const std::string& save_path, std::chrono::seconds stall = kStallTime);

}  // namespace corvane::download

// One HTTP(S) GET over libcurl with the body handed to a sink as it arrives; tells at which stage it failed.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace corvane::download {

// Receives the final successful response: `begin` once its headers are in, then every chunk in order.
class BodySink {
public:
    virtual ~BodySink() = default;
    // `total` is the announced Content-Length, 0 when there is none.
    virtual Result<void> begin(std::uint64_t total) = 0;
    virtual Result<void> chunk(std::string_view bytes) = 0;
};

struct HttpOutcome {
    enum class Stage {
        Done,     // the whole body went to the sink
        Client,   // the client could not be made
        Send,     // no final response: bad URL, refused scheme, no connection, TLS, too many redirects
        Status,   // the final status is not 2xx; `status` holds it
        Begin,    // the sink refused the response
        Body,     // the body broke off while it was read
        Chunk,    // the sink refused a chunk
        Stalled,  // nothing arrived for the stall time, before or during the body
    };
    Stage stage = Stage::Done;
    std::string error;  // the underlying text, for every stage but Done and Status
    long status = 0;
};

inline constexpr const char* kUserAgent = "Corvane/1.0";

// How long a transfer may receive nothing before it is given up; a large file may take as long as it needs.
inline constexpr std::chrono::seconds kStallTime{120};

// GET `url` (http or https only, on every redirect), following redirects, honouring the proxy variables.
// Blocks the calling thread until the body has ended, the request failed or nothing came for `stall`.
HttpOutcome http_get(const std::string& url, BodySink& sink, std::chrono::seconds stall = kStallTime);

}  // namespace corvane::download

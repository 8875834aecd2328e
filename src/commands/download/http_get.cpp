#include "commands/download/http_get.hpp"

#include <chrono>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace corvane::download {

namespace {

constexpr long kMaxRedirects = 10;
constexpr long kReadBuffer = 512 * 1024;
// curl hands the body over in pieces of at most 16 KiB, which would make 65536 chunks (and progress events)
// of a 1 GB file. A chunk is what arrived within this window, or this much, whichever comes first.
constexpr std::size_t kChunkBytes = 1024 * 1024;
constexpr auto kChunkWindow = std::chrono::milliseconds(50);

using Clock = std::chrono::steady_clock;

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Spaces and bytes beyond ASCII after the host are sent percent-encoded, as browsers do; the host stays as given.
std::string encode_for_request(const std::string& url) {
    auto scheme_end = url.find("://");
    std::size_t path_start = scheme_end == std::string::npos ? 0 : url.find_first_of("/?#", scheme_end + 3);
    if (path_start == std::string::npos) return url;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = url.substr(0, path_start);
    for (std::size_t i = path_start; i < url.size(); ++i) {
        auto b = static_cast<unsigned char>(url[i]);
        if (b == ' ' || b >= 0x80) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += url[i];
        }
    }
    return out;
}

// Only absolute http and https addresses: no scheme guessing, nothing else fetched.
Result<void> check_address(const std::string& url) {
    std::unique_ptr<CURLU, CurlDeleter> u(curl_url());
    if (!u) return fail("out of memory");
    if (CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME); rc != CURLUE_OK)
        return fail(std::string("invalid URL: ") + curl_url_strerror(rc));
    char* scheme = nullptr;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme)
        return fail("invalid URL: no scheme");
    std::string s = scheme;
    curl_free(scheme);
    if (s != "http" && s != "https") return fail("URL scheme is not allowed: " + s);
    return {};
}

struct Transfer {
    BodySink& sink;
    CURL* handle;
    bool location_seen = false;  // in the response whose headers are being read
    bool began = false;          // the final 2xx response reached the sink
    HttpOutcome outcome;         // set when a callback stops the transfer
    std::string pending;         // body bytes not yet handed to the sink
    Clock::time_point last_chunk = Clock::now();

    // Hands the pending bytes to the sink as one chunk; false (with the outcome set) when it refuses them.
    bool flush() {
        last_chunk = Clock::now();
        if (pending.empty()) return true;
        auto r = sink.chunk(pending);
        pending.clear();
        if (r) return true;
        outcome.stage = HttpOutcome::Stage::Chunk;
        outcome.error = r.error();
        return false;
    }
    bool due() const { return pending.size() >= kChunkBytes || Clock::now() - last_chunk >= kChunkWindow; }
};

// curl follows a 3xx with a Location; one it does not follow ends with its code and is judged after the transfer.
bool is_redirect(long code) { return code >= 300 && code < 400; }

// Watches the header lines of every response; at the end of the final one decides success or failure.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        t.location_seen = false;
        return line.size();
    }
    if (line.size() > 9 && (line[0] == 'L' || line[0] == 'l')) {
        std::string name(line.substr(0, 9));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "location:") t.location_seen = true;
    }
    if (line != "\r\n" && line != "\n") return line.size();

    long code = 0;
    curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 100 && code < 200) return line.size();             // interim answer, the real one follows
    if (is_redirect(code) && t.location_seen) return line.size();  // curl follows (or refuses) it
    if (code < 200 || code > 299) {
        t.outcome.stage = HttpOutcome::Stage::Status;
        t.outcome.status = code;
        return 0;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    t.began = true;
    t.last_chunk = Clock::now();
    t.pending.reserve(kChunkBytes + CURL_MAX_WRITE_SIZE);
    if (auto r = t.sink.begin(length > 0 ? static_cast<std::uint64_t>(length) : 0); !r) {
        t.outcome.stage = HttpOutcome::Stage::Begin;
        t.outcome.error = r.error();
        return 0;
    }
    return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (!t.began) return n;  // body of a response we do not keep (none reaches here in practice)
    t.pending.append(data, n);
    if (t.due() && !t.flush()) return CURL_WRITEFUNC_ERROR;
    return n;
}

// Called by curl also while no data comes: bytes that have waited a window go out then.
int on_tick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    if (!t.pending.empty() && Clock::now() - t.last_chunk >= kChunkWindow && !t.flush()) return 1;
    return 0;
}

}  // namespace

HttpOutcome http_get(const std::string& url, BodySink& sink, std::chrono::seconds stall) {
    init_curl_once();
    HttpOutcome out;
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle) {
        out.stage = HttpOutcome::Stage::Client;
        out.error = "curl_easy_init failed";
        return out;
    }
    std::string address = encode_for_request(url);
    if (auto ok = check_address(address); !ok) {
        out.stage = HttpOutcome::Stage::Send;
        out.error = ok.error();
        return out;
    }
    std::unique_ptr<curl_slist, CurlDeleter> headers(curl_slist_append(nullptr, "Accept: */*"));

    Transfer t{sink, handle.get()};
    char errbuf[CURL_ERROR_SIZE] = {};
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReadBuffer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_tick);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // No overall time-out; a peer that stops sending ends the transfer with curl's own text.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stall.count()));

    CURLcode rc = curl_easy_perform(h);
    if (t.outcome.stage != HttpOutcome::Stage::Done) return t.outcome;  // a callback stopped it
    // What arrived is kept, also when the body then broke off.
    if (!t.flush()) return t.outcome;
    if (rc != CURLE_OK) {
        if (rc == CURLE_OPERATION_TIMEDOUT) out.stage = HttpOutcome::Stage::Stalled;
        else out.stage = t.began ? HttpOutcome::Stage::Body : HttpOutcome::Stage::Send;
        out.error = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
        return out;
    }
    if (!t.began) {
        // A response that ended without a header block we could judge: judge it now.
        long code = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
        if (code < 200 || code > 299) {
            out.stage = HttpOutcome::Stage::Status;
            out.status = code;
            return out;
        }
        if (auto r = sink.begin(0); !r) {
            out.stage = HttpOutcome::Stage::Begin;
            out.error = r.error();
        }
    }
    return out;
}

}  // namespace corvane::download

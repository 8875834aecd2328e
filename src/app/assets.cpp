/*
 * Answers page requests from a table of Brotli-compressed files. The request path becomes a key,
 * the key is tried with a chain of fallbacks that ends at the page, and the entry found is
 * decompressed. The content type is then judged from the decompressed bytes first and from the
 * key's extension second. Nothing is kept between calls, so each request decompresses its entry
 * again.
 */
#include "app/assets.hpp"

#include <algorithm>
#include <cctype>

#include <brotli/decode.h>

#include "core/log.hpp"
#include "core/utf8.hpp"

namespace corvane {

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" becomes the byte; a "%" without two hex digits stays as it is.
std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must lie inside the text: for "%41" the test is 2 < 3 and the result is 'A'
        // (4 * 16 + 1 = 65), while a trailing "%4" is copied as it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                // Steps over the digits, so decoded output is not decoded a second time: "%2541"
                // gives "%41".
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The result points into the table's own storage; null means no entry has exactly this key.
const EmbeddedAsset* find(std::span<const EmbeddedAsset> table, std::string_view key) {
    auto it = std::find_if(table.begin(), table.end(), [&](const EmbeddedAsset& a) { return a.key == key; });
    return it == table.end() ? nullptr : &*it;
}

bool starts_with_ci(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// After leading blanks, a known tag must be followed by a space or '>', so "<b>" counts as HTML
// but "<button>" does not.
bool looks_like_html(std::string_view b) {
    std::size_t i = 0;
    while (i < b.size() && (b[i] == ' ' || b[i] == '\t' || b[i] == '\n' || b[i] == '\r')) ++i;
    b.remove_prefix(i);
    static constexpr std::string_view tags[] = {
        "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
        "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
    for (auto tag : tags) {
        if (!starts_with_ci(b, tag)) continue;
        // Text that ends with the tag has no next byte to look at.
        if (b.size() == tag.size()) continue;
        char after = b[tag.size()];
        if (after == ' ' || after == '>') return true;
    }
    return false;
}

std::string_view extension_of(std::string_view path) {
    // Only the last path segment is searched, so "/v1.2/readme" has no extension.
    auto slash = path.find_last_of('/');
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return {};
    return name.substr(dot + 1);
}
}  // namespace

std::string asset_key(std::string_view request_path) {
    std::string_view path = request_path;
    if (path.ends_with('/')) path.remove_suffix(1);
    // Percent escapes can produce bytes that are not valid UTF-8, so the repair has to follow the
    // decoding.
    std::string decoded = utf8::lossy(percent_decode(path));
    if (decoded.empty()) return "/index.html";
    // Makes "/a.js" and "a.js" resolve to the same key, "/a.js".
    if (decoded.front() == '/') decoded.erase(0, 1);
    return "/" + decoded;
}

std::string content_type(std::string_view bytes, std::string_view path) {
    static constexpr std::string_view png_signature = "\x89PNG\r\n\x1a\n";
    if (bytes.starts_with(png_signature)) return "image/png";
    if (looks_like_html(bytes)) return "text/html";
    std::string ext(extension_of(path));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == "html" || ext == "htm") return "text/html";
    if (ext == "js" || ext == "mjs") return "text/javascript";
    if (ext == "css") return "text/css";
    if (ext == "json") return "application/json";
    if (ext == "png") return "image/png";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    if (ext == "webp") return "image/webp";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "ico") return "image/vnd.microsoft.icon";
    if (ext == "wasm") return "application/wasm";
    if (ext == "woff2") return "font/woff2";
    if (ext == "txt") return "text/plain";
    return "application/octet-stream";
}

bool brotli_decompress(std::span<const unsigned char> in, std::string& out) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return false;
    out.clear();
    std::size_t avail_in = in.size();
    const uint8_t* next_in = in.data();
    std::string chunk(64 * 1024, '\0');
    BrotliDecoderResult result;
    // All input is offered at once, so a full chunk is the one reason to go round again. A request
    // for more input means the data is cut short, and it ends the loop as a failure with the
    // partial output still in `out`.
    do {
        std::size_t avail_out = chunk.size();
        uint8_t* next_out = reinterpret_cast<uint8_t*>(chunk.data());
        result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
        out.append(chunk.data(), chunk.size() - avail_out);
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    BrotliDecoderDestroyInstance(state);
    return result == BROTLI_DECODER_RESULT_SUCCESS;
}

ServedAsset serve_asset(std::span<const EmbeddedAsset> table, std::string_view request_path) {
    const std::string key = asset_key(request_path);
    const EmbeddedAsset* asset = find(table, key);
    // For "/about" the order is "/about", "/about.html", "/about/index.html", "/index.html".
    if (!asset) asset = find(table, key + ".html");
    if (!asset) asset = find(table, key + "/index.html");
    if (!asset) asset = find(table, "/index.html");
    ServedAsset served;
    if (!asset) {
        served.mime = "text/html";
        return served;
    }
    if (!brotli_decompress({asset->data, asset->size}, served.bytes)) {
        log::warn("app_lib", "[Assets] damaged entry {}", asset->key);
        served.bytes.clear();
    }
    // The type is judged with the requested key, not the key of the entry found; a page served for
    // an unknown "/x.js" is still text/html if it opens with a recognised tag.
    served.mime = content_type(served.bytes, key);
    return served;
}

}  // namespace corvane

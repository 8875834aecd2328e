// The embedded front-end: a table of Brotli-compressed files and the rules that answer a request path from it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

struct EmbeddedAsset {
    std::string_view key;       // the request path, beginning with "/"
    const unsigned char* data;  // the file, Brotli-compressed
    std::size_t size;
};

struct ServedAsset {
    std::string bytes;
    std::string mime;
};

// Answers any path: an unknown one gets the page itself. The table must hold "/index.html".
ServedAsset serve_asset(std::span<const EmbeddedAsset> table, std::string_view request_path);

// The key the request path resolves to before the fallbacks (decoded, "/" for the page).
std::string asset_key(std::string_view request_path);

// Content type from the leading bytes where recognisable, else from the path's extension.
std::string content_type(std::string_view bytes, std::string_view path);

bool brotli_decompress(std::span<const unsigned char> compressed, std::string& out);

// Defined by the generated embedded-assets source of the executable.
std::span<const EmbeddedAsset> embedded_assets();
// "'sha256-<Base64 of the script bundle's SHA-256>'".
std::string_view embedded_script_hash();

}  // namespace corvane

// Serves the embedded page to the web view under our own secure, CORS-enabled URI scheme.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

namespace corvane::platform {

struct AssetAnswer {
    std::string bytes;
    std::string mime;
};

// Answers a request path, still percent-encoded, as it appears in the address ("/index.html").
using AssetServer = std::function<AssetAnswer(std::string_view path)>;

// Every request "<scheme>://<host><path>" is answered with status 200 from `server`.
void register_asset_scheme(WebKitWebContext* context, const std::string& scheme, const std::string& host,
                           AssetServer server);

}  // namespace corvane::platform

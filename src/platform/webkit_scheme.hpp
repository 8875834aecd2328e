// Serves the embedded page to the web view under our own secure, CORS-enabled URI scheme, and takes the
// commands whose large text argument comes as the body of a POST (see command_post.hpp).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/command_post.hpp"

namespace corvane::platform {

struct AssetAnswer {
    std::string bytes;
    std::string mime;
};

// Answers a request path, still percent-encoded, as it appears in the address ("/index.html").
using AssetServer = std::function<AssetAnswer(std::string_view path)>;

struct PostAnswer {
    bool ok = true;
    std::string json;  // the JSON text of the value or of the error
};
// Main thread, once per request.
using PostFinish = std::function<void(PostAnswer)>;
// Main thread; the body has been read in full. Answers through `finish` exactly once, from any thread
// provided it hands `finish` itself to the main thread.
using CommandRoute = std::function<void(WebKitWebView* view, CommandPost post, PostFinish finish)>;

// A POST to "<scheme>://<host>" + kCommandPostPath + "<command>" goes to `route`; every other request
// "<scheme>://<host><path>" is answered with status 200 from `server`.
void register_asset_scheme(WebKitWebContext* context, const std::string& scheme, const std::string& host,
                           AssetServer server, CommandRoute route);

}  // namespace corvane::platform

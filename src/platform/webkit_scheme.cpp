#include "platform/webkit_scheme.hpp"

#include <libsoup/soup.h>

#include <memory>

#include "platform/gobject_ptr.hpp"

namespace corvane::platform {
namespace {

struct SchemeHandler {
    std::string prefix;  // "corvane://localhost"
    AssetServer server;
};

// Takes the path part of the address, still encoded; false when the address is not ours.
bool request_path(std::string_view uri, std::string_view prefix, std::string* path) {
    if (uri.substr(0, prefix.size()) != prefix) return false;
    std::string_view rest = uri.substr(prefix.size());
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return false;
    const auto end = rest.find_first_of("?#");
    *path = std::string(rest.substr(0, end));
    return true;
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
    const auto* handler = static_cast<const SchemeHandler*>(data);
    std::string path;
    if (!request_path(webkit_uri_scheme_request_get_uri(request), handler->prefix, &path)) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not an address of this application");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    std::unique_ptr<AssetAnswer> served;
    try {
        served = std::make_unique<AssetAnswer>(handler->server(path));
    } catch (const std::exception& e) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, e.what());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const auto size = static_cast<gint64>(served->bytes.size());
    const std::string mime = served->mime;
    AssetAnswer* owned = served.release();
    GBytes* bytes = g_bytes_new_with_free_func(owned->bytes.data(), owned->bytes.size(),
                                               [](gpointer p) { delete static_cast<AssetAnswer*>(p); }, owned);
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
    // The page's fetch() sees only these headers; a Content-Type and nothing else (no CSP).
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const std::string& scheme, const std::string& host,
                           AssetServer server) {
    auto* handler = new SchemeHandler{scheme + "://" + host, std::move(server)};
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer, handler,
                                           [](gpointer p) { delete static_cast<SchemeHandler*>(p); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure: the page gets a secure context (clipboard, crypto.randomUUID). CORS-enabled: fetch works.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace corvane::platform

/*
 * Answers the web view's requests on the application's own URI scheme. `answer` strips the prefix
 * from the address, then sends a POST below the command path to the command route and other
 * requests to the asset server. An asset is answered within the callback itself. A command first
 * has its body read on a worker thread by a GTask, which then returns to the main thread, where
 * the route receives the post and a callback that completes the request. The prefix, server and
 * route sit in one heap object owned by the web context, and waiting posts point into it.
 */
#include "platform/webkit_scheme.hpp"

#include <libsoup/soup.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/gobject_ptr.hpp"

namespace corvane::platform {
namespace {

struct SchemeHandler {
    std::string prefix;  // "corvane://localhost"
    AssetServer server;
    // May be empty; a POST to the command path then goes to the asset server like any other
    // request.
    CommandRoute route;
};

// Takes the path part of the address, still encoded; false when the address is not ours.
bool request_path(std::string_view uri, std::string_view prefix, std::string* path) {
    if (uri.substr(0, prefix.size()) != prefix) return false;
    std::string_view rest = uri.substr(prefix.size());
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return false;
    // Without a query or fragment `end` is npos and the whole rest is kept. "/a.html?x=1#t" gives
    // "/a.html"; the bare prefix gives an empty path and still counts as ours.
    const auto end = rest.find_first_of("?#");
    *path = std::string(rest.substr(0, end));
    return true;
}

// The request does not take over the error, so it is freed here.
void finish_error(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* text) {
    GError* error = g_error_new_literal(G_IO_ERROR, code, text);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// Status 200 with `bytes` as the body. The page's fetch() sees only these headers: a Content-Type
// and `extra` (no CSP).
void finish_ok(WebKitURISchemeRequest* request, std::string bytes, const std::string& mime,
               const char* extra_name = nullptr, const char* extra_value = nullptr) {
    // The bytes must outlive this function, since WebKit reads the stream later. GBytes points
    // into the heap string without copying it, and the lambda deletes the string when the last
    // reference to the bytes goes.
    auto* owned = new std::string(std::move(bytes));
    GBytes* body = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    const auto size = static_cast<gint64>(owned->size());
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(body));
    // From here the stream holds the remaining reference to the bytes and so keeps the string
    // alive.
    g_bytes_unref(body);
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    if (extra_name) soup_message_headers_append(headers, extra_name, extra_value);
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_asset(WebKitURISchemeRequest* request, const SchemeHandler& handler, const std::string& path) {
    AssetAnswer served;
    try {
        // The server runs before any part of the response is built, so when it throws the request
        // is still unanswered and can be finished with an error.
        served = handler.server(path);
    } catch (const std::exception& e) {
        return finish_error(request, G_IO_ERROR_FAILED, e.what());
    }
    finish_ok(request, std::move(served.bytes), served.mime);
}

// One command request whose body is being read.
struct PendingPost {
    // A reference of its own, because the request must survive after the scheme callback has
    // returned.
    GObjectPtr<WebKitURISchemeRequest> request;
    GObjectPtr<GInputStream> body;  // empty for a request without one
    CommandPost post;
    // Borrowed from the web context's registration.
    const SchemeHandler* handler;
};

// On a worker thread: the body may be megabytes, and the main thread must not wait for it.
void read_body(GTask* task, gpointer, gpointer data, GCancellable* cancellable) {
    auto* pending = static_cast<PendingPost*>(data);
    std::string& text = pending->post.body;
    if (!pending->body) {
        // No stream means an empty body, which counts as text without being checked.
        pending->post.body_is_text = true;
        return g_task_return_boolean(task, TRUE);
    }
    constexpr gsize kChunk = 256 * 1024;
    for (;;) {
        const std::size_t had = text.size();
        // Each round grows the string by a full chunk, reads into the new tail and cuts it back to
        // what arrived. With 262144 bytes held and 1000 read, the size goes to 524288 and then to
        // 263144. A read of 0 is the end of the stream and restores the old size.
        text.resize(had + kChunk);
        GError* error = nullptr;
        const gssize got = g_input_stream_read(pending->body.get(), text.data() + had, kChunk, cancellable, &error);
        if (got < 0) {
            text.resize(had);
            // The task takes over `error`; body_read gets it back and frees it.
            return g_task_return_error(task, error);
        }
        text.resize(had + static_cast<std::size_t>(got));
        if (got == 0) {
            pending->post.body_is_text = command_body_is_text(text);
            return g_task_return_boolean(task, TRUE);
        }
    }
}

// Runs on the main thread once read_body has returned its result, so the two never use the
// PendingPost at the same time and it needs no lock. The task still owns it here.
void body_read(GObject*, GAsyncResult* result, gpointer) {
    GTask* task = G_TASK(result);
    auto* pending = static_cast<PendingPost*>(g_task_get_task_data(task));
    GError* error = nullptr;
    if (!g_task_propagate_boolean(task, &error)) {
        webkit_uri_scheme_request_finish_error(pending->request.get(), error);
        g_error_free(error);
        return;
    }
    WebKitURISchemeRequest* request = pending->request.get();
    // Holds its own reference to the request, since the PendingPost goes with the task while the
    // route may keep `finish` and answer much later.
    PostFinish finish = [request = pending->request](PostAnswer answer) {
        finish_ok(request.get(), std::move(answer.json), "application/json; charset=utf-8", kCommandOutcomeHeader,
                  answer.ok ? "ok" : "error");
    };
    // Nothing may unwind into GLib. Once the route has `finish`, it answers even when it fails.
    try {
        pending->handler->route(webkit_uri_scheme_request_get_web_view(request), std::move(pending->post),
                                std::move(finish));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "command request dropped: %s\n", e.what());
    }
}

void take_command_post(WebKitURISchemeRequest* request, const SchemeHandler& handler, std::string_view command) {
    // The request is only lent to the callback, so a reference is added; the body stream is handed
    // over to the caller, so it is adopted.
    auto* pending = new PendingPost{GObjectPtr<WebKitURISchemeRequest>::share(request),
                                    GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request)),
                                    CommandPost{}, &handler};
    pending->post.command = std::string(command);
    // A missing header leaves its field as CommandPost{} made it. Nothing is judged here; the
    // route gets the values as they came.
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        if (const char* origin = soup_message_headers_get_one(headers, "Origin")) pending->post.origin = origin;
        if (const char* args = soup_message_headers_get_one(headers, kCommandArgsHeader)) pending->post.args = args;
        if (const char* token = soup_message_headers_get_one(headers, kCommandTokenHeader)) pending->post.token = token;
    }
    GTask* task = g_task_new(nullptr, nullptr, body_read, nullptr);
    // The task owns `pending` and deletes it on success and failure alike.
    g_task_set_task_data(task, pending, [](gpointer p) { delete static_cast<PendingPost*>(p); });
    g_task_run_in_thread(task, read_body);
    // The running task keeps a reference to itself until body_read is done.
    g_object_unref(task);
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
    const auto* handler = static_cast<const SchemeHandler*>(data);
    std::string path;
    if (!request_path(webkit_uri_scheme_request_get_uri(request), handler->prefix, &path))
        return finish_error(request, G_IO_ERROR_NOT_FOUND, "not an address of this application");
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // What follows the command path is the command's name. The view points into the local `path`,
    // so take_command_post copies it before the worker starts.
    if (method && std::strcmp(method, "POST") == 0 && path.starts_with(kCommandPostPath) && handler->route)
        return take_command_post(request, *handler, std::string_view(path).substr(kCommandPostPath.size()));
    serve_asset(request, *handler, path);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const std::string& scheme, const std::string& host,
                           AssetServer server, CommandRoute route) {
    // Deleted by the context's destroy callback below, so it lives as long as the registration.
    auto* handler = new SchemeHandler{scheme + "://" + host, std::move(server), std::move(route)};
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer, handler,
                                           [](gpointer p) { delete static_cast<SchemeHandler*>(p); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure: the page gets a secure context (clipboard, crypto.randomUUID). CORS-enabled: fetch works.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace corvane::platform

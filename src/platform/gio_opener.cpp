/*
 * Opens an address or a local file in the desktop's default application without waiting for it. A
 * path becomes a URI first, so both entry points meet in one launch queued on the main loop. The
 * outcome arrives later in `launched`, which gives the callback nothing on success and an error
 * text on failure.
 */
#include <gio/gio.h>

#include <memory>

#include "platform/gobject_ptr.hpp"
#include "platform/main_loop.hpp"
#include "platform/opener.hpp"

namespace corvane::platform {
namespace {

using Done = std::function<void(std::optional<std::string>)>;

void launched(GObject*, GAsyncResult* result, gpointer data) {
    // Takes back the heap copy made at launch, so both return paths free it.
    std::unique_ptr<Done> done(static_cast<Done*>(data));
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &error)) {
        (*done)(std::nullopt);
        return;
    }
    std::string message = error ? error->message : "no application could open the address";
    if (error) g_error_free(error);
    (*done)(std::move(message));
}

}  // namespace

void open_with_default_app(const std::string& uri, Done done) {
    run_on_main([uri, done = std::move(done)]() mutable {
        // GIO finds the handler of the address's scheme or type and starts it with an argument vector.
        g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, launched, new Done(std::move(done)));
    });
}

void open_file_with_default_app(const std::string& path, Done done) {
    auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(path.c_str()));
    std::unique_ptr<char, decltype(&g_free)> uri(g_file_get_uri(file.get()), g_free);
    open_with_default_app(uri ? uri.get() : "", std::move(done));
}

}  // namespace corvane::platform

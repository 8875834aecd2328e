/*
 * Shows the desktop's file chooser for callers on other threads and hands the answer back as a
 * plain return value. The dialog methods differ only in the action they pass to `run_chooser`,
 * which builds the dialog on the main loop and blocks on a future. `on_response` later fulfils the
 * matching promise, frees it and drops the dialog.
 */
#include "platform/gtk_file_dialogs.hpp"

#include <gtk/gtk.h>

#include <future>

#include "platform/main_loop.hpp"

namespace corvane::platform {
namespace {

// "*.[tT][xX][tT]": GTK's patterns are case-sensitive and files come in either case.
std::string any_case_pattern(const std::string& extension) {
    std::string pattern = "*.";
    for (unsigned char c : extension) {
        // Only ASCII letters get a pair; bytes of a multi-byte character pass through unchanged,
        // so their case still matters. "mp3" becomes "*.[mM][pP]3".
        if (g_ascii_isalpha(c)) {
            pattern += '[';
            pattern += static_cast<char>(g_ascii_tolower(c));
            pattern += static_cast<char>(g_ascii_toupper(c));
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            // A bare `*` or `?` would act as a wildcard; in brackets it stands for itself.
            pattern += '[';
            pattern += static_cast<char>(c);
            pattern += ']';
        } else {
            pattern += static_cast<char>(c);
        }
    }
    return pattern;
}

// Finds the first visible real top-level to be the dialog's parent; popup windows such as menus
// are passed over. Null when none is showing, and the dialog then has no parent.
GtkWindow* program_window() {
    GList* toplevels = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* it = toplevels; it; it = it->next) {
        auto* window = GTK_WINDOW(it->data);
        if (gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL) {
            found = window;
            break;
        }
    }
    // Frees only the list cells; the windows stay GTK's.
    g_list_free(toplevels);
    return found;
}

struct Pending {
    std::promise<std::optional<std::string>> result;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    std::optional<std::string> chosen;
    // Cancelling or closing the dialog gives another response code and leaves `chosen` empty, as
    // does a choice without a local path.
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            chosen = name;
            g_free(name);
        }
    }
    pending->result.set_value(std::move(chosen));
    g_object_unref(dialog);
}

// Must not run on the GTK thread: the wait at the end would stop the loop that has to deliver the
// response.
std::optional<std::string> run_chooser(GtkFileChooserAction action, const DialogOptions& options) {
    auto pending = std::make_unique<Pending>();
    auto answer = pending->result.get_future();
    // The raw pointer passes through the lambda to the signal handler, which owns it from then on.
    // The future is taken first, while `pending` still holds the promise.
    run_on_main([action, options, pending = pending.release()]() {
        const char* accept = action == GTK_FILE_CHOOSER_ACTION_SAVE ? "_Save" : "_Open";
        GtkFileChooserNative* dialog =
            gtk_file_chooser_native_new(nullptr, program_window(), action, accept, "_Cancel");
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
        if (options.start_folder) gtk_file_chooser_set_current_folder(chooser, options.start_folder->c_str());
        if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            if (options.file_name) gtk_file_chooser_set_current_name(chooser, options.file_name->c_str());
        }
        for (const auto& filter : options.filters) {
            GtkFileFilter* gtk_filter = gtk_file_filter_new();
            gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
            for (const auto& extension : filter.extensions)
                gtk_file_filter_add_pattern(gtk_filter, any_case_pattern(extension).c_str());
            gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
        }
        g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    });
    return answer.get();
}

class GtkFileDialogs final : public FileDialogs {
public:
    std::optional<std::string> open_file(const DialogOptions& options) override {
        return run_chooser(GTK_FILE_CHOOSER_ACTION_OPEN, options);
    }
    std::optional<std::string> pick_folder(const DialogOptions& options) override {
        return run_chooser(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, options);
    }
    std::optional<std::string> save_file(const DialogOptions& options) override {
        return run_chooser(GTK_FILE_CHOOSER_ACTION_SAVE, options);
    }
};

}  // namespace

std::shared_ptr<FileDialogs> make_gtk_file_dialogs() { return std::make_shared<GtkFileDialogs>(); }

}  // namespace corvane::platform

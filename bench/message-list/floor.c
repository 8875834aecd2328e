// The floor of the message-list and start-up benches: one GTK window of the program's size holding a
// WebKitGTK web view with a bare page, nothing else. Prints "loaded" once the page has loaded, and
// "bench-mark <CLOCK_MONOTONIC ms> <label>" for each label the page posts (the page posts "script" when its
// script starts and "frame" at its second frame after its load event), and runs until it is killed.
// Built by the benches:  cc floor.c $(pkg-config --cflags --libs webkit2gtk-4.1)
#include <gtk/gtk.h>
#include <stdio.h>
#include <time.h>
#include <webkit2/webkit2.h>

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    (void)view;
    (void)data;
    if (event == WEBKIT_LOAD_FINISHED) {
        printf("loaded\n");
        fflush(stdout);
    }
}

static void on_mark(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data) {
    (void)manager;
    (void)data;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char* label = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    printf("bench-mark %.3f %s\n", now.tv_sec * 1e3 + now.tv_nsec / 1e6, label);
    fflush(stdout);
    g_free(label);
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::mark", G_CALLBACK(on_mark), NULL);
    webkit_user_content_manager_register_script_message_handler(content, "mark");
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, NULL));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(
        WEBKIT_WEB_VIEW(view),
        "<!doctype html><html lang=\"zh\"><head><meta charset=\"utf-8\"></head>"
        "<body><p>空白页</p><script>webkit.messageHandlers.mark.postMessage('script');addEventListener('load', () => "
        "requestAnimationFrame(() => "
        "requestAnimationFrame(() => webkit.messageHandlers.mark.postMessage('frame'))));"
        "</script></body></html>",
        NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

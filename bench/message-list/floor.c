// The floor of the message-list bench: one GTK window of the program's size holding a WebKitGTK
// web view with a bare page, nothing else. Prints "loaded" once the page has loaded and runs until
// it is killed. Built by run.mjs:  cc floor.c $(pkg-config --cflags --libs webkit2gtk-4.1)
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    (void)view;
    (void)data;
    if (event == WEBKIT_LOAD_FINISHED) {
        printf("loaded\n");
        fflush(stdout);
    }
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, NULL));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                              "<!doctype html><html lang=\"zh\"><head><meta charset=\"utf-8\"></head>"
                              "<body><p>空白页</p></body></html>",
                              NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

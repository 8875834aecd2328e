// The one frameless GTK top-level window: size limits, icon, edge resizing, native move and maximize.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/window.hpp"

namespace corvane::platform {

struct WindowOptions {
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
};

class GtkShellWindow final : public WindowControls {
public:
    explicit GtkShellWindow(const WindowOptions& options);
    ~GtkShellWindow() override;
    GtkShellWindow(const GtkShellWindow&) = delete;
    GtkShellWindow& operator=(const GtkShellWindow&) = delete;

    GtkWindow* window() const { return window_; }
    // Puts the page's view in the window; the view's outer few pixels become the resize edges.
    void set_content(GtkWidget* content);
    void show();

    void minimize() override;
    void toggle_maximize() override;
    void close() override;
    void drag_region_pressed(int click_count) override;

private:
    static gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
    static gboolean on_press(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean on_leave(GtkWidget* widget, GdkEventCrossing* event, gpointer self);

    bool resizable_now() const;
    // Which edge of the content a point (in its own coordinates) lies on, if any.
    bool edge_at(GtkWidget* widget, double x, double y, GdkWindowEdge* edge) const;
    void show_edge_cursor(GtkWidget* widget, bool on_edge, GdkWindowEdge edge);
    bool primary_button_down() const;

    GtkWindow* window_ = nullptr;
    GtkWidget* content_ = nullptr;
    bool edge_cursor_shown_ = false;
    GdkWindowEdge shown_edge_ = GDK_WINDOW_EDGE_NORTH;
    GdkCursor* saved_cursor_ = nullptr;
    gint64 last_drag_press_us_ = 0;
    int last_drag_x_ = 0;
    int last_drag_y_ = 0;
};

}  // namespace corvane::platform

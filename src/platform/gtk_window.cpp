/*
 * Runs an undecorated top-level window and supplies the resizing and moving that a border and
 * title bar would give. Pointer events on the content go first through `on_motion`, `on_press` and
 * `on_leave`; the first two ask `edge_at` about the position and keep events on the border band
 * from the page. Presses on a drag area are reported to `drag_region_pressed`, which either
 * toggles maximize or starts a native move. Set the content before `show`, which reveals only
 * widgets already in the window.
 */
#include "platform/gtk_window.hpp"

#include <cstdlib>

#include "platform/gobject_ptr.hpp"

namespace corvane::platform {
namespace {

struct IconImage {
    int size;
    const unsigned char* rgba;
};
#include "platform/window_icon_data.inc"

// Width of the band along the window's border that resizes instead of reaching the page,
// and how far the corner zones reach along each side.
constexpr int kEdge = 5;
constexpr int kCorner = 14;

const char* cursor_name(GdkWindowEdge edge) {
    switch (edge) {
        case GDK_WINDOW_EDGE_NORTH_WEST: return "nw-resize";
        case GDK_WINDOW_EDGE_NORTH: return "n-resize";
        case GDK_WINDOW_EDGE_NORTH_EAST: return "ne-resize";
        case GDK_WINDOW_EDGE_WEST: return "w-resize";
        case GDK_WINDOW_EDGE_EAST: return "e-resize";
        case GDK_WINDOW_EDGE_SOUTH_WEST: return "sw-resize";
        case GDK_WINDOW_EDGE_SOUTH: return "s-resize";
        case GDK_WINDOW_EDGE_SOUTH_EAST: return "se-resize";
    }
    return "default";
}

// The pixbufs point straight into the icon arrays without copying, so those arrays must outlive
// them. Rows are packed at four bytes a pixel: a 48-pixel image would have a stride of 192. The
// caller frees both the list and the pixbufs.
GList* icon_list() {
    GList* list = nullptr;
    for (const auto& image : icon_images) {
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(image.rgba, GDK_COLORSPACE_RGB, TRUE, 8, image.size, image.size,
                                                     image.size * 4, nullptr, nullptr);
        list = g_list_append(list, pixbuf);
    }
    return list;
}

GdkDevice* pointer_device(GtkWidget* widget) {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

}  // namespace

GtkShellWindow::GtkShellWindow(const WindowOptions& options) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // Our own reference keeps `window_` a valid pointer even after GTK destroys the window; the
    // destructor drops it.
    g_object_ref_sink(window_);
    gtk_window_set_title(window_, options.title.c_str());
    gtk_window_set_decorated(window_, FALSE);
    gtk_window_set_resizable(window_, TRUE);
    gtk_window_set_default_size(window_, options.width, options.height);
    GdkGeometry hints{};
    hints.min_width = options.min_width;
    hints.min_height = options.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);

    GList* icons = icon_list();
    gtk_window_set_default_icon_list(icons);
    gtk_window_set_icon_list(window_, icons);
    g_list_free_full(icons, g_object_unref);

    // The last window gone ends the loop; nothing else runs at close.
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
}

GtkShellWindow::~GtkShellWindow() {
    if (saved_cursor_) g_object_unref(saved_cursor_);
    g_object_unref(window_);
}

void GtkShellWindow::set_content(GtkWidget* content) {
    content_ = content;
    gtk_container_add(GTK_CONTAINER(window_), content);
    gtk_widget_add_events(content, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_LEAVE_NOTIFY_MASK);
    // Connected before the view's own class handlers run, so a press on an edge never reaches the page.
    g_signal_connect(content, "motion-notify-event", G_CALLBACK(on_motion), this);
    g_signal_connect(content, "button-press-event", G_CALLBACK(on_press), this);
    // The handlers hold a plain `this`, so the content must send no events after this object is
    // gone.
    g_signal_connect(content, "leave-notify-event", G_CALLBACK(on_leave), this);
}

void GtkShellWindow::show() {
    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);
}

void GtkShellWindow::minimize() { gtk_window_iconify(window_); }

void GtkShellWindow::toggle_maximize() {
    if (gtk_window_is_maximized(window_)) gtk_window_unmaximize(window_);
    else gtk_window_maximize(window_);
}

// Takes the route of a title bar's close button: a delete event first, then, unless a handler
// refuses it, the destroy that ends the loop.
void GtkShellWindow::close() { gtk_window_close(window_); }

// Reads the button state now, not as it was at the press. False before the window is realized or
// without a pointer.
bool GtkShellWindow::primary_button_down() const {
    GdkDevice* pointer = pointer_device(GTK_WIDGET(window_));
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    if (!pointer || !gdk_window) return false;
    GdkModifierType mask{};
    gdk_device_get_state(pointer, gdk_window, nullptr, &mask);
    return (mask & GDK_BUTTON1_MASK) != 0;
}

void GtkShellWindow::drag_region_pressed(int click_count) {
    GdkDevice* pointer = pointer_device(GTK_WIDGET(window_));
    if (!pointer) return;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);

    // The page's click count can miss the second press when the first one started a native move
    // (the window manager takes the pointer), so a quick second press near the first counts too.
    const gint64 now = g_get_monotonic_time();
    int double_click_ms = 400, double_click_distance = 5;
    g_object_get(gtk_widget_get_settings(GTK_WIDGET(window_)), "gtk-double-click-time", &double_click_ms,
                 "gtk-double-click-distance", &double_click_distance, nullptr);
    // Times are in microseconds: with settings of 400 ms and 5 pixels, presses 300 ms and 3 pixels
    // apart give 300000 <= 400000 and 3 <= 5, so they count as a double click. Zero in
    // `last_drag_press_us_` means no earlier press.
    const bool quick_second = last_drag_press_us_ != 0 && now - last_drag_press_us_ <= gint64{double_click_ms} * 1000 &&
                              std::abs(x - last_drag_x_) <= double_click_distance &&
                              std::abs(y - last_drag_y_) <= double_click_distance;
    if (click_count == 2 || (click_count == 1 && quick_second)) {
        // Forget the pair, so a third quick press starts a new drag instead of toggling back.
        last_drag_press_us_ = 0;
        toggle_maximize();
        return;
    }
    // Stored before the button check, so a click too short to start a move still counts as the
    // first of a pair.
    last_drag_press_us_ = now;
    last_drag_x_ = x;
    last_drag_y_ = y;
    // The report comes after the press; a button released meanwhile would leave GTK's own move
    // (used without a window manager) following the pointer until the next click.
    if (!primary_button_down()) return;
    gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
}

// Maximized, fullscreen and tiled windows have no resize edges, so their border pixels go to the
// page. The answer is also false before the window is realized.
bool GtkShellWindow::resizable_now() const {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    if (!gdk_window) return false;
    const GdkWindowState state = gdk_window_get_state(gdk_window);
    return !(state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED));
}

// Corners are tested before sides because a corner point also lies on a side. In an 800 by 600
// widget, (3, 200) is west, (3, 10) is north-west since 10 < 14, and (20, 3) is plain north.
// `edge` is written only when the result is true.
bool GtkShellWindow::edge_at(GtkWidget* widget, double x, double y, GdkWindowEdge* edge) const {
    if (!resizable_now()) return false;
    const int w = gtk_widget_get_allocated_width(widget);
    const int h = gtk_widget_get_allocated_height(widget);
    const bool left = x < kEdge, right = x >= w - kEdge, top = y < kEdge, bottom = y >= h - kEdge;
    const bool near_left = x < kCorner, near_right = x >= w - kCorner;
    const bool near_top = y < kCorner, near_bottom = y >= h - kCorner;
    if ((top && near_left) || (left && near_top)) *edge = GDK_WINDOW_EDGE_NORTH_WEST;
    else if ((top && near_right) || (right && near_top)) *edge = GDK_WINDOW_EDGE_NORTH_EAST;
    else if ((bottom && near_left) || (left && near_bottom)) *edge = GDK_WINDOW_EDGE_SOUTH_WEST;
    else if ((bottom && near_right) || (right && near_bottom)) *edge = GDK_WINDOW_EDGE_SOUTH_EAST;
    else if (top) *edge = GDK_WINDOW_EDGE_NORTH;
    else if (bottom) *edge = GDK_WINDOW_EDGE_SOUTH;
    else if (left) *edge = GDK_WINDOW_EDGE_WEST;
    else if (right) *edge = GDK_WINDOW_EDGE_EAST;
    else return false;
    return true;
}

// Touches the cursor only on a change of state. Entering the band saves the page's cursor, moving
// between edges swaps the shape but keeps the saved one, and leaving restores it.
void GtkShellWindow::show_edge_cursor(GtkWidget* widget, bool on_edge, GdkWindowEdge edge) {
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    if (!gdk_window) return;
    if (on_edge) {
        if (!edge_cursor_shown_) {
            // Keep the page's cursor to put back when the pointer leaves the edge.
            if (saved_cursor_) g_object_unref(saved_cursor_);
            saved_cursor_ = gdk_window_get_cursor(gdk_window);
            // The getter only lends its cursor, so hold a reference until it is put back.
            if (saved_cursor_) g_object_ref(saved_cursor_);
        }
        if (!edge_cursor_shown_ || shown_edge_ != edge) {
            auto cursor = GObjectPtr<GdkCursor>::adopt(
                gdk_cursor_new_from_name(gtk_widget_get_display(widget), cursor_name(edge)));
            gdk_window_set_cursor(gdk_window, cursor.get());
        }
        edge_cursor_shown_ = true;
        shown_edge_ = edge;
    } else if (edge_cursor_shown_) {
        // Null is a valid value here: the window then uses its parent's cursor.
        gdk_window_set_cursor(gdk_window, saved_cursor_);
        if (saved_cursor_) g_object_unref(saved_cursor_);
        saved_cursor_ = nullptr;
        edge_cursor_shown_ = false;
    }
}

gboolean GtkShellWindow::on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
    auto* self = static_cast<GtkShellWindow*>(data);
    GdkWindowEdge edge{};
    const bool on_edge = self->edge_at(widget, event->x, event->y, &edge);
    self->show_edge_cursor(widget, on_edge, edge);
    // TRUE stops the event, so the page does not see the pointer while it is on an edge.
    return on_edge ? TRUE : FALSE;
}

gboolean GtkShellWindow::on_press(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkShellWindow*>(data);
    GdkWindowEdge edge{};
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) {
        // Other buttons and the extra double-click events are swallowed on an edge too, but start
        // no resize.
        return self->edge_at(widget, event->x, event->y, &edge) ? TRUE : FALSE;
    }
    if (!self->edge_at(widget, event->x, event->y, &edge)) return FALSE;
    gtk_window_begin_resize_drag(self->window_, edge, static_cast<gint>(event->button),
                                 static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
    return TRUE;
}

gboolean GtkShellWindow::on_leave(GtkWidget* widget, GdkEventCrossing*, gpointer data) {
    // The edge argument is ignored when leaving; FALSE lets the page hear the event as well.
    static_cast<GtkShellWindow*>(data)->show_edge_cursor(widget, false, GDK_WINDOW_EDGE_NORTH);
    return FALSE;
}

}  // namespace corvane::platform

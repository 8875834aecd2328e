// What the page's window controls and drag regions may do to the one window.
#pragma once

namespace corvane::platform {

class WindowControls {
public:
    virtual ~WindowControls() = default;
    virtual void minimize() = 0;
    virtual void toggle_maximize() = 0;
    // Closing the only window ends the event loop.
    virtual void close() = 0;
    // The page reported a primary-button press in a drag region; `click_count` is the page's count.
    virtual void drag_region_pressed(int click_count) = 0;
};

}  // namespace corvane::platform

// Owning handle for one GObject reference, so no path through the shell leaks or double-drops one.
#pragma once

#include <glib-object.h>

#include <utility>

namespace corvane::platform {

template <class T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    // Takes over a reference the caller already owns (a *_new() result, a transfer-full getter).
    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    // Adds a reference of its own to a borrowed object.
    static GObjectPtr share(T* object) {
        if (object) g_object_ref(object);
        return GObjectPtr(object);
    }

    GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
        if (object_) g_object_ref(object_);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~GObjectPtr() {
        if (object_) g_object_unref(object_);
    }

    T* get() const { return object_; }
    T* release() { return std::exchange(object_, nullptr); }
    explicit operator bool() const { return object_ != nullptr; }

private:
    explicit GObjectPtr(T* object) : object_(object) {}
    T* object_ = nullptr;
};

}  // namespace corvane::platform

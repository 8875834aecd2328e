// The application handle and the invocation envelope: the seam between the web-view host and the commands.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>

#include "core/json.hpp"

namespace corvane {

// Delivers events to the page. Safe to call from any thread; events keep their order per caller.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(const std::string& event, const json& payload) = 0;
};

// One value per type, kept for the life of the process, looked up from any thread.
class ManagedState {
public:
    template <class T>
    void manage(std::shared_ptr<T> value) {
        std::lock_guard lock(mutex_);
        auto [it, inserted] = values_.emplace(std::type_index(typeid(T)), std::move(value));
        if (!inserted) throw std::logic_error("state of this type is already managed");
    }
    template <class T>
    std::shared_ptr<T> get() const {
        std::lock_guard lock(mutex_);
        auto it = values_.find(std::type_index(typeid(T)));
        if (it == values_.end()) return nullptr;
        return std::any_cast<std::shared_ptr<T>>(it->second);
    }

private:
    mutable std::mutex mutex_;
    std::map<std::type_index, std::any> values_;
};

// Cheap to copy, usable from any thread.
class AppHandle {
public:
    AppHandle() = default;
    AppHandle(std::shared_ptr<ManagedState> state, std::shared_ptr<EventSink> events)
        : state_(std::move(state)), events_(std::move(events)) {}

    template <class T>
    std::shared_ptr<T> state() const {
        return state_ ? state_->get<T>() : nullptr;
    }
    void emit(const std::string& event, const json& payload) const {
        if (events_) events_->emit(event, payload);
    }
    ManagedState* managed() const { return state_.get(); }

private:
    std::shared_ptr<ManagedState> state_;
    std::shared_ptr<EventSink> events_;
};

// Takes exactly one answer for one invocation; later answers are ignored. Callable from any thread.
class Reply {
public:
    virtual ~Reply() = default;
    virtual void resolve(const json& value) = 0;
    virtual void reject(const json& error) = 0;
};

struct Invocation {
    std::string command;
    json args;
    std::shared_ptr<Reply> reply;
    AppHandle app;
};

}  // namespace corvane

// The page's event subscriptions: which page callbacks hear which host event. Safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace corvane::platform {

class EventListeners {
public:
    // (subscription id, page callback id)
    using Target = std::pair<std::uint32_t, std::uint32_t>;

    // Returns the subscription id, unique for the life of the process.
    std::uint32_t listen(const std::string& event, std::uint32_t callback) {
        std::lock_guard lock(mutex_);
        const std::uint32_t id = ++last_id_;
        by_event_[event].emplace_back(id, callback);
        return id;
    }

    void unlisten(const std::string& event, std::uint32_t id) {
        std::lock_guard lock(mutex_);
        auto it = by_event_.find(event);
        if (it == by_event_.end()) return;
        std::erase_if(it->second, [id](const Target& t) { return t.first == id; });
        if (it->second.empty()) by_event_.erase(it);
    }

    // A new document has no subscriptions.
    void clear() {
        std::lock_guard lock(mutex_);
        by_event_.clear();
    }

    // The subscribers of `event` now, in subscription order.
    std::vector<Target> targets(const std::string& event) const {
        std::lock_guard lock(mutex_);
        auto it = by_event_.find(event);
        return it == by_event_.end() ? std::vector<Target>{} : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::uint32_t last_id_ = 0;
    std::map<std::string, std::vector<Target>, std::less<>> by_event_;
};

}  // namespace corvane::platform

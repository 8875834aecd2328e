/*
 * Hands out one mutex per key and forgets it after its last user. lock registers the caller under
 * mutex_ and then waits on the key's own mutex; the Guard undoes both steps, so the KeyLocks must
 * outlive its guards.
 */
#include "core/key_lock.hpp"

namespace corvane {

struct KeyLocks::Guard::Entry {
    std::mutex mutex;
    std::size_t users = 0;  // guarded by KeyLocks::mutex_
};

KeyLocks::Guard::Guard(KeyLocks* owner, std::string key, std::shared_ptr<Entry> entry)
    : owner_(owner), key_(std::move(key)), entry_(std::move(entry)) {}

KeyLocks::Guard::~Guard() {
    // A moved-from guard has no entry and must release nothing.
    if (!entry_) return;
    entry_->mutex.unlock();
    std::lock_guard lock(owner_->mutex_);
    // Waiters are counted as well, so an entry is erased only when nobody holds or awaits it.
    if (--entry_->users == 0) owner_->entries_.erase(key_);
}

KeyLocks::Guard KeyLocks::lock(const std::string& key) {
    std::shared_ptr<Guard::Entry> entry;
    {
        std::lock_guard lock(mutex_);
        auto& slot = entries_[key];
        if (!slot) slot = std::make_shared<Guard::Entry>();
        ++slot->users;
        entry = slot;
    }
    // Waits after mutex_ is released; otherwise one busy key would stall all the others.
    entry->mutex.lock();
    return Guard(this, key, std::move(entry));
}

std::size_t KeyLocks::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace corvane

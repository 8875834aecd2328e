// Per-key mutexes made on demand and dropped when no one holds them: serialises changes of one key.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace corvane {

class KeyLocks {
public:
    class Guard {
    public:
        Guard(Guard&&) noexcept = default;
        Guard& operator=(Guard&&) noexcept = default;
        ~Guard();

    private:
        friend class KeyLocks;
        struct Entry;
        Guard(KeyLocks* owner, std::string key, std::shared_ptr<Entry> entry);
        KeyLocks* owner_ = nullptr;
        std::string key_;
        std::shared_ptr<Entry> entry_;
    };

    // Blocks until no other holder of `key` remains.
    Guard lock(const std::string& key);

    // Entries currently alive (held or waited for); for tests.
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Guard::Entry>> entries_;
};

}  // namespace corvane

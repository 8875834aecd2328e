// Where the per-user key that protects stored secrets is kept: the Secret Service, a 0600 key file, or memory (tests).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {

inline constexpr std::size_t kSecretKeySize = 32;

struct KeyLookup {
    enum class Status {
        Found,        // `key` holds the key
        Missing,      // the store works and holds no key
        Unavailable,  // the store cannot be reached at all (no session bus, no Secret Service)
        Failed,       // the store answered with an error, or holds something that is not a key
    };
    Status status = Status::Missing;
    std::vector<unsigned char> key;
    std::string error;  // never contains key material
};

class SecretKeyStore {
public:
    virtual ~SecretKeyStore() = default;
    virtual KeyLookup load() = 0;
    // Stores `key` unless the store already holds one. Returns an error text, or nothing on success.
    // When another writer got there first the error is kAlreadyExists and the caller loads again.
    virtual std::optional<std::string> create(const std::vector<unsigned char>& key) = 0;
    // For log lines: which store this is, never what it holds.
    virtual std::string describe() const = 0;

    static constexpr const char* kAlreadyExists = "a key already exists";
};

// The Secret Service of the session bus, under a schema of ours. Unavailable when no session bus is configured.
std::unique_ptr<SecretKeyStore> make_secret_service_key_store();

// A file holding the raw key, mode 0600, its folder 0700, created exclusively.
std::unique_ptr<SecretKeyStore> make_key_file_store(std::filesystem::path file);

// $XDG_CONFIG_HOME/corvane/secret.key: outside the data directory.
std::optional<std::filesystem::path> default_key_file();

// Keeps the key in memory only; for tests.
class MemoryKeyStore final : public SecretKeyStore {
public:
    explicit MemoryKeyStore(KeyLookup::Status empty_status = KeyLookup::Status::Missing) : empty_(empty_status) {}
    KeyLookup load() override {
        std::lock_guard lock(mutex_);
        if (key_) return {KeyLookup::Status::Found, *key_, {}};
        return {empty_, {}, empty_ == KeyLookup::Status::Failed ? "store failed" : ""};
    }
    std::optional<std::string> create(const std::vector<unsigned char>& key) override {
        std::lock_guard lock(mutex_);
        if (empty_ == KeyLookup::Status::Unavailable) return "store unavailable";
        if (key_) return kAlreadyExists;
        key_ = key;
        return std::nullopt;
    }
    std::string describe() const override { return "memory"; }

private:
    mutable std::mutex mutex_;
    KeyLookup::Status empty_;
    std::optional<std::vector<unsigned char>> key_;
};

}  // namespace corvane::platform

/*
 * Finds the user's protection key or makes it, and keeps it in memory after the first success.
 * find_or_create asks the Secret Service first and the key file second, and makes a new key only
 * when neither has one and no marker says that one exists. The rule behind the order is that there
 * must not be two keys, since data sealed under the first could not be opened with the second.
 * key() holds the mutex over the whole search, so threads asking at the same time get the same
 * key.
 */
#include "commands/storage/secret_key_ring.hpp"

#include <sys/stat.h>

#include <fstream>

#include <sodium.h>

#include "core/log.hpp"
#include "platform/known_folders.hpp"

namespace corvane {

using platform::KeyLookup;

namespace {
constexpr const char* kTarget = "app_lib::commands::storage";

// Copies exactly kSecretKeySize bytes without looking at the length, so the input must hold at
// least that many.
SecretKey to_key(const std::vector<unsigned char>& bytes) {
    SecretKey key{};
    std::copy_n(bytes.begin(), key.size(), key.begin());
    return key;
}

bool marker_exists(const std::optional<std::filesystem::path>& marker) {
    std::error_code ec;
    return marker && std::filesystem::exists(*marker, ec);
}

void write_marker(const std::filesystem::path& marker) {
    std::error_code ec;
    if (!std::filesystem::exists(marker.parent_path(), ec)) {
        // Folders further up get the default mode; the last one is made separately with 0700, so
        // only the user can enter it.
        std::filesystem::create_directories(marker.parent_path().parent_path(), ec);
        ::mkdir(marker.parent_path().c_str(), 0700);
    }
    std::ofstream out(marker);
    out << "The secret-protection key of this user is kept in the Secret Service.\n";
    // Only logged, because the key is already stored by then and remains usable.
    if (!out) log::warn(kTarget, "[Secrets] could not note that the key is kept in the Secret Service");
}
}  // namespace

std::optional<std::filesystem::path> default_keyring_marker() {
    auto config = platform::config_folder();
    if (!config) return std::nullopt;
    return *config / "corvane" / "secret-key-in-keyring";
}

SecretKeyRing::SecretKeyRing(std::unique_ptr<platform::SecretKeyStore> keyring,
                             std::unique_ptr<platform::SecretKeyStore> file,
                             std::optional<std::filesystem::path> keyring_marker)
    : keyring_(std::move(keyring)), file_(std::move(file)), marker_(std::move(keyring_marker)) {}

SecretKeyRing::~SecretKeyRing() {
    // sodium_memzero is used because a plain memset just before the memory is released may be
    // optimised away.
    if (cached_) sodium_memzero(cached_->data(), cached_->size());
}

Result<SecretKey> SecretKeyRing::key() {
    std::lock_guard lock(mutex_);
    if (cached_) return *cached_;
    auto found = find_or_create();
    // Only a success is cached, so after a failure the next call searches again, for example once
    // the Secret Service has come up.
    if (found) cached_ = *found;
    return found;
}

Result<SecretKey> SecretKeyRing::find_or_create() {
    // A store that was not passed in counts as Unavailable, which spares the code below separate
    // null checks.
    KeyLookup ring{KeyLookup::Status::Unavailable, {}, "no Secret Service store"};
    if (keyring_) ring = keyring_->load();
    if (ring.status == KeyLookup::Status::Found) return to_key(ring.key);
    // Failed ends the search, while Missing and Unavailable go on to the key file: after a failed
    // read nobody knows whether a key is there.
    if (ring.status == KeyLookup::Status::Failed) return fail(ring.error);

    KeyLookup file{KeyLookup::Status::Unavailable, {}, "no key file location"};
    if (file_) file = file_->load();
    if (file.status == KeyLookup::Status::Found) return to_key(file.key);
    if (file.status == KeyLookup::Status::Failed) return fail(file.error);

    if (marker_exists(marker_))
        return fail("the key is kept in the Secret Service, which does not give it now (" +
                    (ring.error.empty() ? std::string("no such item") : ring.error) + ")");

    if (sodium_init() < 0) return fail("the random source is not available");
    std::vector<unsigned char> fresh(platform::kSecretKeySize);
    randombytes_buf(fresh.data(), fresh.size());
    // Every return after this point has to call it first; to_key takes its copy before the bytes
    // are cleared.
    const auto wipe = [&] { sodium_memzero(fresh.data(), fresh.size()); };

    if (ring.status == KeyLookup::Status::Missing) {
        auto err = keyring_->create(fresh);
        if (!err) {
            if (marker_) write_marker(*marker_);
            log::info(kTarget, "[Secrets] made a new protection key in the {}", keyring_->describe());
            auto key = to_key(fresh);
            wipe();
            return key;
        }
        // Another process stored its key between the load above and this create. That key is read
        // back and used, and the fresh one is dropped.
        if (*err == platform::SecretKeyStore::kAlreadyExists) {
            wipe();
            auto again = keyring_->load();
            if (again.status == KeyLookup::Status::Found) return to_key(again.key);
            return fail(again.error.empty() ? std::string("the Secret Service lost its key") : again.error);
        }
        log::warn(kTarget, "[Secrets] the Secret Service did not take the key ({}); using the key file", *err);
    }
    // Reached when the Secret Service is unavailable or refused the new key. No marker is written
    // on this path, as the key lives in the file.
    if (file.status == KeyLookup::Status::Missing) {
        auto err = file_->create(fresh);
        if (!err) {
            log::info(kTarget, "[Secrets] made a new protection key in the {}", file_->describe());
            auto key = to_key(fresh);
            wipe();
            return key;
        }
        wipe();
        if (*err == platform::SecretKeyStore::kAlreadyExists) {
            auto again = file_->load();
            if (again.status == KeyLookup::Status::Found) return to_key(again.key);
            return fail(again.error);
        }
        return fail(*err);
    }
    wipe();
    return fail("no place to keep the key (" + ring.error + "; " + file.error + ")");
}

}  // namespace corvane

// The user's one secret-protection key: found in the Secret Service or the key file, made once when neither has it.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "core/result.hpp"
#include "platform/secret_key_store.hpp"

namespace corvane {

using SecretKey = std::array<unsigned char, platform::kSecretKeySize>;

class SecretKeyRing {
public:
    // `keyring_marker` is written when the key goes to the Secret Service, so that a later run that
    // cannot reach the Secret Service refuses instead of making a second key.
    SecretKeyRing(std::unique_ptr<platform::SecretKeyStore> keyring, std::unique_ptr<platform::SecretKeyStore> file,
                  std::optional<std::filesystem::path> keyring_marker = std::nullopt);
    ~SecretKeyRing();

    // Error texts never hold key material.
    Result<SecretKey> key();

private:
    Result<SecretKey> find_or_create();

    std::mutex mutex_;
    std::unique_ptr<platform::SecretKeyStore> keyring_;
    std::unique_ptr<platform::SecretKeyStore> file_;
    std::optional<std::filesystem::path> marker_;
    std::optional<SecretKey> cached_;
};

// <config folder>/corvane/secret-key-in-keyring.
std::optional<std::filesystem::path> default_keyring_marker();

}  // namespace corvane

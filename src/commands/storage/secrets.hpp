// Protecting secrets for storage: "dpapi:" + Base64 of XChaCha20-Poly1305 (nonce first) under the user's key.
#pragma once

#include <string>
#include <string_view>

#include "core/json.hpp"

#include "commands/storage/secret_key_ring.hpp"
#include "core/result.hpp"

namespace corvane::secrets {

// The prefix marks a protected value; stored files depend on it.
inline constexpr std::string_view kProtectedPrefix = "dpapi:";

// "" stays ""; anything else becomes the protected form.
Result<json> protect_secret(SecretKeyRing& keys, std::string_view value);
// A value without the prefix is answered unchanged (clear form); a protected one is revealed.
Result<json> unprotect_secret(SecretKeyRing& keys, std::string_view value);

}  // namespace corvane::secrets

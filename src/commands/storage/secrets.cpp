/*
 * Seals a text for storage and opens it again, with the key taken from the SecretKeyRing. The
 * sealed form is the prefix followed by the Base64 of nonce, ciphertext and tag, so it carries all
 * that opening needs except the key and the fixed associated text. Both directions wipe their copy
 * of the key as soon as the cipher call is done.
 */
#include "commands/storage/secrets.hpp"

#include <sodium.h>

#include "core/base64.hpp"
#include "core/utf8.hpp"

namespace corvane::secrets {

namespace {
// Authenticated with the data but not stored in it: changing this text makes values sealed earlier
// impossible to open.
constexpr std::string_view kAssociated = "com.corvane.app/secret";
constexpr std::size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;

bool sodium_ready() {
    // Runs once, even with several threads calling. sodium_init gives 1 when the library was
    // already set up, so only negative values count as failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
}  // namespace

Result<json> protect_secret(SecretKeyRing& keys, std::string_view value) {
    if (value.empty()) return json(std::string());
    if (!sodium_ready()) return fail("加密数据失败: the cipher library is not available");
    auto key = keys.key();
    if (!key) return fail("加密数据失败: 无法获取密钥: " + key.error());
    // Room for a 24-byte nonce, the ciphertext and a 16-byte tag: a value of 3 bytes takes 43
    // bytes before Base64.
    std::string sealed(kNonce + value.size() + kTag, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // Each call draws a new nonce, which must not repeat under one key, so sealing the same text
    // twice gives different results.
    randombytes_buf(out, kNonce);
    unsigned long long sealed_len = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + kNonce, &sealed_len, bytes(value), value.size(),
                                               bytes(kAssociated), kAssociated.size(), nullptr, out, key->data());
    sodium_memzero(key->data(), key->size());
    sealed.resize(kNonce + sealed_len);
    return json(std::string(kProtectedPrefix) + base64::encode(sealed));
}

Result<json> unprotect_secret(SecretKeyRing& keys, std::string_view value) {
    if (!value.starts_with(kProtectedPrefix)) return json(std::string(value));
    auto sealed = base64::decode(value.substr(kProtectedPrefix.size()));
    if (!sealed) return fail("解密数据失败: " + sealed.error());
    // Keeps the subtraction below from wrapping. Exactly 40 bytes pass and stand for an empty
    // text.
    if (sealed->size() < kNonce + kTag) return fail("解密数据失败: the protected data is too short");
    if (!sodium_ready()) return fail("解密数据失败: the cipher library is not available");
    auto key = keys.key();
    if (!key) return fail("解密数据失败: 无法获取密钥: " + key.error());
    const auto* in = bytes(*sealed);
    std::string clear(sealed->size() - kNonce - kTag, '\0');
    unsigned long long clear_len = 0;
    int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(clear.data()), &clear_len,
                                                        nullptr, in + kNonce, sealed->size() - kNonce,
                                                        bytes(kAssociated), kAssociated.size(), in, key->data());
    sodium_memzero(key->data(), key->size());
    // The tag check gives one answer for a wrong key and for changed data, so the message names
    // both.
    if (rc != 0) return fail("解密数据失败: the data was protected under another key or is damaged");
    clear.resize(clear_len);
    // The text goes into a JSON value, which cannot be written out unless it is valid UTF-8.
    if (!utf8::is_valid(clear)) {
        sodium_memzero(clear.data(), clear.size());
        return fail(std::string("解密数据失败: ") + utf8::kInvalidText);
    }
    return json(std::move(clear));
}

}  // namespace corvane::secrets

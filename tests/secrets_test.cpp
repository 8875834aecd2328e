// Protected secrets: the stored form, round trips, clear values, refusals that never echo the input,
// and the one-key policy over the key stores.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "commands/storage/secret_key_ring.hpp"
#include "commands/storage/secrets.hpp"
#include "core/base64.hpp"
#include "platform/secret_key_store.hpp"
#include "test_support.hpp"

namespace corvane {
namespace {

using platform::KeyLookup;
using platform::MemoryKeyStore;

// The first store is unavailable, so the key has to go to the second. Each call builds fresh
// stores, so two rings from here do not share a key; the foreign-key check in
// BadInputIsRefusedWithoutEcho depends on that.
SecretKeyRing memory_ring() {
    return SecretKeyRing(std::make_unique<MemoryKeyStore>(KeyLookup::Status::Unavailable),
                         std::make_unique<MemoryKeyStore>());
}

// Uses EXPECT because ASSERT needs a function returning void. After a failure the caller gets an
// empty string and carries on, with the failure already recorded.
std::string protect(SecretKeyRing& ring, std::string_view v) {
    auto r = secrets::protect_secret(ring, v);
    EXPECT_TRUE(r) << r.error();
    return r ? r->get<std::string>() : std::string();
}

TEST(Secrets, RoundTripAsciiAndCjk) {
    auto ring = memory_ring();
    for (std::string_view secret : {"sk-proj-abcdef0123456789", "密钥：测试🔑", "x"}) {
        auto stored = protect(ring, secret);
        ASSERT_TRUE(stored.starts_with("dpapi:"));
        EXPECT_TRUE(base64::decode(stored.substr(6)));  // standard Base64 after the prefix
        // The length is in bytes. A secret as short as "x" could turn up in the Base64 text by
        // chance, so only longer ones are searched for.
        if (secret.size() > 4) {
            EXPECT_EQ(stored.find(secret), std::string::npos);
        }
        auto revealed = secrets::unprotect_secret(ring, stored);
        ASSERT_TRUE(revealed) << revealed.error();
        EXPECT_EQ(*revealed, json(std::string(secret)));
    }
}

TEST(Secrets, TwoProtectionsDifferAndBothReveal) {
    auto ring = memory_ring();
    auto first = protect(ring, "same secret"), second = protect(ring, "same secret");
    // Equal secrets must give different stored text under one key, so stored values cannot be
    // compared to tell whether two secrets match.
    EXPECT_NE(first, second);
    EXPECT_EQ(*secrets::unprotect_secret(ring, first), json("same secret"));
    EXPECT_EQ(*secrets::unprotect_secret(ring, second), json("same secret"));
}

TEST(Secrets, EmptyAndClearValuesPassThrough) {
    auto ring = memory_ring();
    // An empty secret is stored as an empty string with no prefix, which the loop below shows is
    // then read back as a clear value.
    EXPECT_EQ(*secrets::protect_secret(ring, ""), json(""));
    // The prefix must match exactly: at the very start, in lower case and with its colon. Anything
    // else comes back unchanged, so "DPAPI:abc" and " dpapi:abc" are clear text and not errors.
    for (std::string_view clear : {"", "sk-clear", "DPAPI:abc", " dpapi:abc", "dpapi"})
        EXPECT_EQ(*secrets::unprotect_secret(ring, clear), json(std::string(clear)));
}

TEST(Secrets, BadInputIsRefusedWithoutEcho) {
    auto ring = memory_ring();
    auto good = protect(ring, "hunter2-secret");
    std::string flipped = good;
    // Index 10 is the fifth Base64 character after the six-character prefix. Swapping it for a
    // different letter keeps the text valid Base64, so decoding succeeds and the refusal has to
    // come from opening the sealed data.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    const std::vector<std::string> bad = {
        "dpapi:not base64 hunter2!", "dpapi:aHVudGVyMg",  // missing padding
        "dpapi:aHVudGVyMg==",                             // Base64, but too short to be sealed
        flipped,                                          // damaged
    };
    for (const auto& value : bad) {
        auto r = secrets::unprotect_secret(ring, value);
        ASSERT_FALSE(r) << value;
        EXPECT_TRUE(r.error().starts_with("解密数据失败: ")) << r.error();
        // The error may hold neither the text after the prefix nor the plain word, which the first
        // bad value carries openly and the damaged one was sealed from.
        EXPECT_EQ(r.error().find(value.substr(6)), std::string::npos) << r.error();
        EXPECT_EQ(r.error().find("hunter2"), std::string::npos) << r.error();
    }
    // Sealed under another user's key.
    auto other = memory_ring();
    auto foreign = secrets::unprotect_secret(other, good);
    ASSERT_FALSE(foreign);
    EXPECT_TRUE(foreign.error().starts_with("解密数据失败: "));
}

TEST(SecretKeyRing, PrefersTheSecretServiceAndKeepsOneKey) {
    // The ring takes ownership through the unique_ptrs below. These raw pointers are kept only to
    // inspect the stores and are valid no longer than the ring.
    auto* keyring = new MemoryKeyStore();
    auto* file = new MemoryKeyStore();
    SecretKeyRing ring{std::unique_ptr<platform::SecretKeyStore>(keyring),
                       std::unique_ptr<platform::SecretKeyStore>(file)};
    auto key = ring.key();
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(keyring->load().status, KeyLookup::Status::Found);
    EXPECT_EQ(file->load().status, KeyLookup::Status::Missing);
    // A second call must return the same key and not generate another.
    EXPECT_EQ(*ring.key(), *key);
}

TEST(SecretKeyRing, UsesAnExistingKeyFileEvenWhenTheSecretServiceAnswers) {
    test::TempDir tmp;
    const auto key_file = tmp.path() / "cfg" / "corvane" / "secret.key";
    std::vector<unsigned char> existing(32, 7);
    // create returns an error if there is one, so false means the key was written. The cfg/corvane
    // directories do not exist yet, so create has to make them too.
    ASSERT_FALSE(platform::make_key_file_store(key_file)->create(existing));
    auto* keyring = new MemoryKeyStore();
    SecretKeyRing ring{std::unique_ptr<platform::SecretKeyStore>(keyring), platform::make_key_file_store(key_file)};
    auto key = ring.key();
    ASSERT_TRUE(key);
    EXPECT_TRUE(std::equal(key->begin(), key->end(), existing.begin()));
    EXPECT_EQ(keyring->load().status, KeyLookup::Status::Missing);  // no second key
}

TEST(SecretKeyRing, KeyFileIsPrivateAndReusedAcrossRuns) {
    test::TempDir tmp;
    const auto key_file = tmp.path() / "cfg" / "corvane" / "secret.key";
    std::string stored;
    {
        // The file is the only thing this ring and next_run share, so the reveal at the end shows
        // that the key was read back from disk.
        SecretKeyRing ring{std::make_unique<MemoryKeyStore>(KeyLookup::Status::Unavailable),
                           platform::make_key_file_store(key_file)};
        stored = protect(ring, "api-key");
    }
    struct stat st {};
    ASSERT_EQ(::stat(key_file.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: 0600 lets only the owner read
    // and write. The directory check below expects 0700, again owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(::stat(key_file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    SecretKeyRing next_run{std::make_unique<MemoryKeyStore>(KeyLookup::Status::Unavailable),
                           platform::make_key_file_store(key_file)};
    EXPECT_EQ(*secrets::unprotect_secret(next_run, stored), json("api-key"));
}

TEST(SecretKeyRing, RefusesToMakeASecondKeyWhenTheKeyringKeyIsOutOfReach) {
    test::TempDir tmp;
    const auto marker = tmp.path() / "cfg" / "corvane" / "secret-key-in-keyring";
    const auto key_file = tmp.path() / "cfg" / "corvane" / "secret.key";
    {
        // This keyring is empty but reachable, so the key goes there and the marker file records
        // it. The in-memory store dies with the ring, leaving just the marker for the next one.
        SecretKeyRing ring{std::make_unique<MemoryKeyStore>(), platform::make_key_file_store(key_file), marker};
        ASSERT_TRUE(ring.key());
    }
    EXPECT_TRUE(std::filesystem::exists(marker));
    // A later run without a session bus.
    SecretKeyRing without_bus{std::make_unique<MemoryKeyStore>(KeyLookup::Status::Unavailable),
                              platform::make_key_file_store(key_file), marker};
    // With the marker present and the keyring unavailable, the ring has to fail. Falling back to a
    // new key file would leave values sealed under the first key unreadable with the second.
    auto r = secrets::protect_secret(without_bus, "v");
    ASSERT_FALSE(r);
    // The message nests two causes: protecting the value failed because the key could not be
    // obtained.
    EXPECT_TRUE(r.error().starts_with("加密数据失败: 无法获取密钥: "));
    EXPECT_FALSE(std::filesystem::exists(key_file));
}

TEST(SecretKeyRing, DamagedKeyFileIsAnErrorNotANewKey) {
    test::TempDir tmp;
    const auto key_file = tmp.path() / "secret.key";
    // Five bytes where a key file holds 32.
    test::write_file(key_file, "short");
    SecretKeyRing ring{std::make_unique<MemoryKeyStore>(KeyLookup::Status::Unavailable),
                       platform::make_key_file_store(key_file)};
    EXPECT_FALSE(ring.key());
    // The file must be left as it was. Replacing it with a fresh key would lose whatever was
    // sealed under the old one.
    EXPECT_EQ(test::read_file(key_file), "short");
}

}  // namespace
}  // namespace corvane

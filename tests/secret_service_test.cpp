// The key in a real Secret Service. Runs only inside tests/secret_service_session.sh, never against a user's own
// keyring.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "commands/storage/secret_key_ring.hpp"
#include "commands/storage/secrets.hpp"
#include "platform/secret_key_store.hpp"
#include "test_support.hpp"

namespace corvane {
namespace {

using platform::KeyLookup;

// True only for the exact value "1"; unset, empty or "true" all count as not live. The pointer is
// tested first because a string_view must not be built from null. The live test and its launcher
// read this in opposite senses, so one binary can serve as both the outer and the inner run.
bool live() {
    const char* flag = std::getenv("CORVANE_TEST_SECRET_SERVICE");
    return flag && std::string_view(flag) == "1";
}

TEST(SecretService, KeepsOneKeyAndRevealsAcrossRings) {
    if (!live()) GTEST_SKIP() << "needs the throw-away keyring of tests/secret_service_session.sh";
    auto store = platform::make_secret_service_key_store();
    auto before = store->load();
    // Found and Missing may both go on, so the test also works when the keyring already holds a
    // key.
    ASSERT_NE(before.status, KeyLookup::Status::Unavailable) << before.error;
    ASSERT_NE(before.status, KeyLookup::Status::Failed) << before.error;

    test::TempDir tmp;
    const auto key_file = tmp.path() / "corvane" / "secret.key";
    const auto marker = tmp.path() / "corvane" / "secret-key-in-keyring";
    std::string stored;
    {
        // The inner scope destroys this ring before next_run is built, so the later reveal has to
        // fetch the key from the Secret Service and cannot lean on a key kept in this object.
        SecretKeyRing ring(platform::make_secret_service_key_store(), platform::make_key_file_store(key_file), marker);
        auto r = secrets::protect_secret(ring, "sk-live-密钥");
        ASSERT_TRUE(r) << r.error();
        stored = r->get<std::string>();
    }
    EXPECT_FALSE(std::filesystem::exists(key_file));  // the Secret Service holds it
    EXPECT_TRUE(std::filesystem::exists(marker));
    auto after = store->load();
    ASSERT_EQ(after.status, KeyLookup::Status::Found) << after.error;
    EXPECT_EQ(after.key.size(), platform::kSecretKeySize);
    // Creating over an existing key must be refused with this exact text, even when the offered
    // bytes are the same key.
    EXPECT_EQ(store->create(after.key), std::string(platform::SecretKeyStore::kAlreadyExists));

    SecretKeyRing next_run(platform::make_secret_service_key_store(), platform::make_key_file_store(key_file), marker);
    auto revealed = secrets::unprotect_secret(next_run, stored);
    ASSERT_TRUE(revealed) << revealed.error();
    EXPECT_EQ(*revealed, json("sk-live-密钥"));
}

// Runs the test above in a private session bus with a throw-away gnome-keyring.
TEST(SecretServiceSession, LiveKeyringRoundTrip) {
    if (live()) GTEST_SKIP() << "this is the inner run";
    // The shell's && gives a non-zero status if either program is missing, and the test is then
    // skipped, not failed.
    if (std::system("command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null") != 0)
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    const std::string script = (std::filesystem::path(__FILE__).parent_path() / "secret_service_session.sh").string();
    // /proc/<pid>/exe names this same test binary. The pid is written out because /proc/self would
    // mean whichever child process resolved it. The path stays valid since std::system blocks
    // until the script ends, and timeout stops a hung session after 120 seconds.
    const std::string command = "timeout 120 dbus-run-session -- sh '" + script + "' /proc/" +
                                std::to_string(::getpid()) + "/exe >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "run by hand for details: " << command;
}

TEST(SecretServiceAbsent, UnavailableWithoutASessionBus) {
    const char* saved_bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* saved_runtime = std::getenv("XDG_RUNTIME_DIR");
    // The values are copied before unsetenv, which may invalidate the pointers from getenv.
    // Afterwards the pointers serve only as "was it set" flags.
    std::string bus = saved_bus ? saved_bus : "", runtime = saved_runtime ? saved_runtime : "";
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
    // Both variables have to be gone, because a bus client may fall back to the socket under
    // XDG_RUNTIME_DIR when no address is given.
    auto lookup = platform::make_secret_service_key_store()->load();
    // Restored before the check, and only if it was set, so later tests see an unset variable as
    // unset and not as empty.
    if (saved_bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    if (saved_runtime) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(lookup.status, KeyLookup::Status::Unavailable);
}

}  // namespace
}  // namespace corvane

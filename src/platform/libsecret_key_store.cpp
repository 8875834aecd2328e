// The key in the Secret Service (GNOME Keyring, KWallet...), as Base64 text under a schema of ours.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <libsecret/secret.h>

#include "platform/secret_key_store.hpp"

namespace corvane::platform {

namespace {
// load() and create() both pass this schema with the same purpose attribute, which is how one
// finds what the other stored; another name or attribute here would leave existing items unfound.
// The entry with a null name ends the attribute list.
const SecretSchema* schema() {
    static const SecretSchema s = {
        "com.corvane.app.SecretKey",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &s;
}
constexpr const char* kPurpose = "secret-protection";
constexpr const char* kLabel = "Corvane secret protection key";

struct ErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

// Wipes the text before freeing it, which plain g_free would not do.
struct SecretTextDeleter {
    void operator()(gchar* p) const { secret_password_free(p); }
};
using SecretText = std::unique_ptr<gchar, SecretTextDeleter>;

// Only a bus that is configured counts: no autolaunch of a private bus, which could start a keyring
// that then prompts on a display nobody watches.
bool session_bus_configured() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    // An empty variable counts as unset, here and above. With /run/user/1000 as the runtime
    // directory the path tried is /run/user/1000/bus, and it must be a socket.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat st {};
        std::string socket = std::string(runtime) + "/bus";
        return ::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
    }
    return false;
}

// Tells a service that is not there from one that answered with an error. Codes are only unique
// within their domain, so the domain is compared first.
bool means_unavailable(const GError* e) {
    if (e->domain == G_DBUS_ERROR)
        return e->code == G_DBUS_ERROR_SERVICE_UNKNOWN || e->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
               e->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND || e->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
               e->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED || e->code == G_DBUS_ERROR_NO_SERVER ||
               e->code == G_DBUS_ERROR_FILE_NOT_FOUND;
    return e->domain == G_IO_ERROR && (e->code == G_IO_ERROR_NOT_FOUND || e->code == G_IO_ERROR_CONNECTION_REFUSED);
}

class SecretServiceStore final : public SecretKeyStore {
public:
    KeyLookup load() override {
        if (!session_bus_configured()) return {KeyLookup::Status::Unavailable, {}, "no session bus"};
        GError* raw = nullptr;
        SecretText text(secret_password_lookup_nonpageable_sync(schema(), nullptr, &raw, "purpose", kPurpose, nullptr));
        // Taken over only now, because the call above fills raw through its address.
        ErrorPtr error(raw);
        if (error) {
            auto status = means_unavailable(error.get()) ? KeyLookup::Status::Unavailable : KeyLookup::Status::Failed;
            return {status, {}, std::string("Secret Service: ") + error->message};
        }
        // No text and no error means the lookup worked and matched nothing, the one result that
        // lets create() go on.
        if (!text) return {KeyLookup::Status::Missing, {}, {}};
        gsize len = 0;
        guchar* bytes = g_base64_decode(text.get(), &len);
        std::vector<unsigned char> key;
        // Only exactly kSecretKeySize bytes count: text that decodes to 16 leaves the key empty,
        // so the answer is Failed and create() refuses to replace the item.
        if (bytes && len == kSecretKeySize) key.assign(bytes, bytes + len);
        if (bytes) {
            // Wiped before the free, with a call the optimizer may not drop as a dead store.
            explicit_bzero(bytes, len);
            g_free(bytes);
        }
        if (key.empty()) return {KeyLookup::Status::Failed, {}, "the Secret Service item does not hold a key"};
        return {KeyLookup::Status::Found, std::move(key), {}};
    }

    std::optional<std::string> create(const std::vector<unsigned char>& key) override {
        if (!session_bus_configured()) return std::string("no session bus");
        // Looks first, because storing under the same attributes would replace the existing item,
        // and with it the key that older secrets need.
        auto existing = load();
        if (existing.status == KeyLookup::Status::Found) return std::string(kAlreadyExists);
        if (existing.status != KeyLookup::Status::Missing) return existing.error;
        gchar* text = g_base64_encode(key.data(), key.size());
        GError* raw = nullptr;
        gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, kLabel, text, nullptr, &raw,
                                                     "purpose", kPurpose, nullptr);
        // strlen needs the text still intact, so its length is taken before the wipe; 32 key bytes
        // give 44 characters.
        explicit_bzero(text, std::strlen(text));
        g_free(text);
        ErrorPtr error(raw);
        if (!stored || error)
            return std::string("Secret Service: ") + (error ? error->message : "the item was not stored");
        return std::nullopt;
    }

    std::string describe() const override { return "Secret Service"; }
};
}  // namespace

std::unique_ptr<SecretKeyStore> make_secret_service_key_store() { return std::make_unique<SecretServiceStore>(); }

}  // namespace corvane::platform

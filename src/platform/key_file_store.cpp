// The key file: raw key bytes, 0600, in a 0700 folder of the user's configuration folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/known_folders.hpp"
#include "platform/secret_key_store.hpp"

namespace corvane::platform {

namespace {
std::string errno_text(int err) { return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"; }

// Loads and creates one key file. `create` does not overwrite: it writes a temporary file beside
// the target and links it into place, so the final name never shows a half-written key.
class KeyFileStore final : public SecretKeyStore {
public:
    explicit KeyFileStore(std::filesystem::path file) : file_(std::move(file)) {}

    KeyLookup load() override {
        // A symbolic link as the last path component is refused and ends as Failed, not Missing.
        int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            // Only ENOENT counts as Missing, so a caller can tell "no key yet" from a key that is
            // there but cannot be opened.
            if (errno == ENOENT) return {KeyLookup::Status::Missing, {}, {}};
            return {KeyLookup::Status::Failed, {}, "cannot open the key file: " + errno_text(errno)};
        }
        // One byte more than a key, so a longer file is noticed: reading stops at size + 1 and the
        // length test fails.
        std::vector<unsigned char> key(kSecretKeySize + 1);
        std::size_t got = 0;
        while (got < key.size()) {
            ssize_t n = ::read(fd, key.data() + got, key.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                // Saved because close may change errno.
                int err = errno;
                ::close(fd);
                return {KeyLookup::Status::Failed, {}, "cannot read the key file: " + errno_text(err)};
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (got != kSecretKeySize) return {KeyLookup::Status::Failed, {}, "the key file does not hold a key"};
        key.resize(kSecretKeySize);
        return {KeyLookup::Status::Found, std::move(key), {}};
    }

    std::optional<std::string> create(const std::vector<unsigned char>& key) override {
        const auto dir = file_.parent_path();
        std::error_code ec;
        if (!std::filesystem::exists(dir, ec)) {
            // Folders above ours keep the usual mode; ours is private.
            std::filesystem::create_directories(dir.parent_path(), ec);
            // EEXIST is accepted because another process may have made the folder since the check
            // above.
            if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
                return "cannot create the key folder: " + errno_text(errno);
        }
        std::mt19937_64 rng{std::random_device{}()};
        const auto temp = dir / (".secret-key-" + std::to_string(rng()) + ".tmp");
        // O_EXCL turns a name clash into an error instead of writing into an existing file. The
        // mode applies from creation, before any key byte is written.
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return "cannot create the key file: " + errno_text(errno);
        const auto cleanup = [&](const std::string& why) {
            ::close(fd);
            ::unlink(temp.c_str());
            return why;
        };
        std::size_t done = 0;
        while (done < key.size()) {
            ssize_t n = ::write(fd, key.data() + done, key.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // The message is built before `cleanup` runs, so its close and unlink cannot change
            // the errno reported.
            if (n < 0) return cleanup("cannot write the key file: " + errno_text(errno));
            done += static_cast<std::size_t>(n);
        }
        // The data must reach the disk before the final name exists, or a crash could leave that
        // name on an incomplete key.
        if (::fsync(fd) != 0) return cleanup("cannot write the key file: " + errno_text(errno));
        ::close(fd);
        // link() refuses to replace: of two processes making a key at once, the first one wins.
        int linked = ::link(temp.c_str(), file_.c_str());
        int err = errno;
        ::unlink(temp.c_str());
        if (linked != 0) {
            // A lost race has its own fixed text, so the caller can tell it from other failures.
            if (err == EEXIST) return std::string(kAlreadyExists);
            return "cannot create the key file: " + errno_text(err);
        }
        // Syncing the folder helps the new name last through a crash. Failure here is ignored,
        // since the key file is already in place.
        int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        return std::nullopt;
    }

    std::string describe() const override { return "key file"; }

private:
    std::filesystem::path file_;
};
}  // namespace

std::unique_ptr<SecretKeyStore> make_key_file_store(std::filesystem::path file) {
    return std::make_unique<KeyFileStore>(std::move(file));
}

std::optional<std::filesystem::path> default_key_file() {
    auto config = config_folder();
    if (!config) return std::nullopt;
    return *config / "corvane" / "secret.key";
}

}  // namespace corvane::platform

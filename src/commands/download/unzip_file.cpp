/*
 * Unpacks a ZIP file into a target folder and returns the names of the files written. Each entry
 * name is split into checked parts, its folders are opened one by one from the target down, and
 * the data passes through a sink into a file created relative to the last folder. Descriptors are
 * used instead of joined paths, so a link below the target is refused or replaced, not followed.
 * The first error ends the run; files finished before it stay.
 */
#include "commands/download/unzip_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "commands/download/zip_archive.hpp"
#include "core/log.hpp"
#include "core/os_error.hpp"

namespace corvane::download {
namespace {

constexpr std::string_view kLog = "app_lib::commands::download";

// Owns a descriptor and closes it once; a moved-from object holds -1 for none, while 0 counts as
// open.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Closes now, for the close's own error.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

bool is_sep(char c) { return c == '/' || c == '\\'; }

// Opens (creating when missing) each directory below `root` in turn, never following a link, so nothing
// reaches outside the target through a link that was already there.
Result<Fd> open_dirs(int root, const std::vector<std::string>& parts, std::size_t count) {
    // A duplicate, because `cur` is closed at each step while the caller keeps `root`. With count
    // 0 the duplicate itself is returned.
    Fd cur(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (!cur) return fail(last_os_error_text());
    for (std::size_t i = 0; i < count; ++i) {
        const char* part = parts[i].c_str();
        // EEXIST passes whatever the name stands for; the openat below then refuses a file or a
        // link.
        if (::mkdirat(cur.get(), part, 0777) != 0 && errno != EEXIST) return fail(last_os_error_text());
        Fd next(::openat(cur.get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) return fail(last_os_error_text());
        cur = std::move(next);
    }
    return cur;
}

// Borrows the descriptor, which must stay open until the entry has been read. A write may take
// fewer bytes than offered, so the loop goes on with the rest and repeats an interrupted call.
class FileSink final : public zip::ChunkSink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    Result<void> put(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return fail(last_os_error_text());
            }
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
        return {};
    }

private:
    int fd_;
};

std::string temp_name() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = ".corvane-unzip-";
    auto v = rng();
    for (int i = 0; i < 16; ++i, v >>= 4) name += kHex[v & 15];
    return name;
}

// The parent directory of the last file written, kept open: archives list files of one folder together.
struct ParentCache {
    std::vector<std::string> parts;
    Fd fd;
};

}  // namespace

// Resolves `.` and `..` on the text alone: `a/./b//../c` gives a, c, while `a/../../b` climbs
// above the start and gives nullopt. An empty name or `a/..` gives an empty list, which is no
// refusal, so the caller has to handle it separately.
std::optional<std::vector<std::string>> safe_name_parts(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    if (!name.empty() && is_sep(name[0])) return std::nullopt;  // a root, or a UNC or device prefix
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')))
        return std::nullopt;  // a drive
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= name.size()) {
        std::size_t j = i;
        while (j < name.size() && !is_sep(name[j])) ++j;
        const std::string_view part = name.substr(i, j - i);
        if (part == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        i = j + 1;
    }
    return parts;
}

Result<json> unzip_file(std::string_view zip_path_arg, std::string_view target_path_arg) {
    const std::string zip_path(zip_path_arg), target_path(target_path_arg);
    log::info(kLog, "[FileSystem] Unzipping: {} -> {}", zip_path, target_path);

    // c_str() would end at the NUL and open another path than the one named.
    if (zip_path.find('\0') != std::string::npos) return fail("打开 ZIP 文件失败: " + os_error_text(EINVAL));
    Fd zip_fd(::open(zip_path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat zst {};
    if (!zip_fd || ::fstat(zip_fd.get(), &zst) != 0) return fail("打开 ZIP 文件失败: " + last_os_error_text());
    // Opening a directory read-only succeeds, so it has to be told apart here.
    if (S_ISDIR(zst.st_mode)) return fail("打开 ZIP 文件失败: " + os_error_text(EISDIR));

    // Opened before the target is created, so an unreadable archive leaves no new folder behind.
    auto archive = zip::Archive::open(zip::file_bytes(zip_fd.get(), static_cast<std::uint64_t>(zst.st_size)));
    if (!archive) return fail("读取 ZIP 文件失败: " + archive.error());

    if (target_path.find('\0') != std::string::npos) return fail("创建目标目录失败: " + os_error_text(EINVAL));
    std::error_code ec;
    std::filesystem::create_directories(target_path, ec);
    if (ec) return fail("创建目标目录失败: " + os_error_text(ec));
    // The target itself is the caller's choice and may be reached through a link; below it, nothing is.
    Fd root(::open(target_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root) return fail("创建目标目录失败: " + last_os_error_text());

    json names = json::array();
    ParentCache parent;
    const auto& entries = archive->entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Comes before the name check: an entry that cannot be opened ends the run even if its
        // name would be refused, while a refused name alone is skipped without an error.
        auto open = archive->open_entry(i);
        if (!open) return fail("读取 ZIP 条目失败: " + open.error());
        const zip::Entry& entry = entries[i];
        auto parts = safe_name_parts(entry.name);
        if (!parts) continue;

        if (entry.name.ends_with('/')) {
            auto dir = open_dirs(root.get(), *parts, parts->size());
            if (!dir) return fail("创建目录失败: " + dir.error());
            continue;
        }
        if (parts->empty()) return fail("创建文件失败: " + os_error_text(EISDIR));  // the target folder itself

        const std::size_t depth = parts->size() - 1;
        // After `a/b/x`, `a/b/y` reuses the folder and `a/z` opens another. The fd test matters
        // for a first file at the top level, where the empty cached list already matches; the size
        // test keeps std::equal within the new parts.
        if (!parent.fd || parent.parts.size() != depth ||
            !std::equal(parent.parts.begin(), parent.parts.end(), parts->begin())) {
            parent.fd.reset();
            auto dir = open_dirs(root.get(), *parts, depth);
            if (!dir) return fail("创建父目录失败: " + dir.error());
            parent.fd = std::move(*dir);
            parent.parts.assign(parts->begin(), parts->begin() + static_cast<std::ptrdiff_t>(depth));
        }
        const int dir = parent.fd.get();
        const std::string& leaf = parts->back();

        // A new name is created exclusively (never through a link) and removed again if the entry fails.
        // An existing name is kept until the entry is whole and checked: the data goes to a temporary
        // file that is then renamed over it, which replaces a link rather than writing through it.
        Fd out(::openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        std::string tmp;
        if (!out) {
            if (errno != EEXIST) return fail("创建文件失败: " + last_os_error_text());
            // Finds a directory now rather than at the rename, after all data is written. A link
            // to a directory does not count as one and gets replaced.
            struct stat st {};
            if (::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                return fail("创建文件失败: " + os_error_text(EISDIR));
            for (int attempt = 0; attempt < 8 && !out; ++attempt) {
                tmp = temp_name();
                out = Fd(::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
                if (!out && errno != EEXIST) break;
            }
            if (!out) return fail("创建文件失败: " + last_os_error_text());
        }
        const std::string& written = tmp.empty() ? leaf : tmp;

        FileSink sink(out.get());
        auto copied = archive->read(*open, sink);
        // A write error may surface only at close, so a failed close fails the entry.
        if (copied && out.close() != 0) copied = fail(last_os_error_text());
        if (!copied) {
            ::unlinkat(dir, written.c_str(), 0);
            return fail("写入文件失败: " + copied.error());
        }
        if (!tmp.empty() && ::renameat(dir, tmp.c_str(), dir, leaf.c_str()) != 0) {
            // Saved because unlinkat may change errno.
            const int err = errno;
            ::unlinkat(dir, tmp.c_str(), 0);
            return fail("创建文件失败: " + os_error_text(err));
        }
        // Just the last part: `a/x` and `b/x` are both listed as x. A file that occurs twice in
        // the archive replaces its earlier copy and is listed twice.
        names.push_back(leaf);
    }
    log::info(kLog, "[FileSystem] Unzip completed: {} files", names.size());
    return names;
}

}  // namespace corvane::download

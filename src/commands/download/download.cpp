/*
 * Fetches an address over HTTP into a file, in one of two ways. One collects the whole body in
 * memory before it touches the disk; the other streams each chunk to disk and reports progress
 * through app events. Both drive http_get with a sink, turn the stage it stopped at into a
 * message, and finish through BodyFile, whose calls must run in the order open, write, commit.
 * Addresses are redacted before they reach logs, events or status messages.
 */
#include "commands/download/download.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "commands/download/http_status.hpp"
#include "core/atomic_file.hpp"
#include "core/log.hpp"
#include "core/os_error.hpp"
#include "core/utf8.hpp"

namespace corvane::download {

namespace {

constexpr const char* kTarget = "app_lib::commands::download";

// The folder that holds `save_path`, empty when it is a bare name.
std::filesystem::path parent_of(std::string_view save_path) {
    // Trailing slashes are dropped first, because parent_path of "/a/b/" would be "/a/b" itself;
    // without them it is "/a".
    std::string p(save_path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return std::filesystem::path(p).parent_path();
}

Result<void> create_parent(std::string_view save_path) {
    auto parent = parent_of(save_path);
    if (parent.empty()) return {};
    // The error_code overload reports failure without throwing, and a folder that already exists
    // is no error.
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return fail("创建目录失败: " + os_error_text(ec));
    return {};
}

// The model or a caller names the target; a relative one would land in the program's working folder.
Result<void> check_full_path(const std::string& save_path) {
    if (save_path.starts_with('/')) return {};
    return fail("下载失败: 保存路径是相对路径，请给出包含文件名的完整路径（以 / 开头）: " + save_path);
}

// umask(2) reads the mask only by setting it, which would race with files other threads make meanwhile.
mode_t process_umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("Umask:")) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
    // Used when the status file cannot be read or has no such line; a new file then gets 0644.
    return 022;
}

// The body is written to a file of its own beside the target, private until it is complete, then renamed over
// the target. The result has the permissions writing into the target would have left: a replaced file keeps its
// own, a new one gets 0666 less the umask.
class BodyFile {
public:
    Result<void> open(const std::string& save_path) {
        struct stat st {};
        // A file cannot be renamed over a directory, so this is refused at the start instead of at
        // commit, after all the bytes were written.
        if (::stat(save_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(os_error_text(EISDIR));
        save_path_ = save_path;
        return temp_.open(save_path, 0600);
    }
    Result<void> write(std::string_view bytes) { return temp_.write(bytes); }
    Result<void> commit() {
        struct stat st {};
        // The target is looked at again at commit, so the mode reflects what is there now, not
        // what was there at open. With umask 022 a new file gets 0666 & ~022 = 0644, while an
        // existing 0600 file stays 0600.
        const bool replaces = ::stat(save_path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        return temp_.commit(replaces ? st.st_mode & 0777 : 0666 & ~process_umask());
    }

private:
    std::string save_path_;
    AtomicTempFile temp_;
};

std::string http_failure(long status, std::string_view shown_url) {
    return "下载失败: HTTP " + status_text(status) + " - " + std::string(shown_url);
}

std::string answer_text(const std::string& file_name, std::uint64_t bytes) {
    return file_name + " (" + std::to_string(bytes) + " 字节)";
}

// Collects the body in memory and ignores the announced size; a transfer that breaks off therefore
// leaves nothing on disk.
class MemorySink final : public BodySink {
public:
    Result<void> begin(std::uint64_t) override { return {}; }
    Result<void> chunk(std::string_view bytes) override {
        body.append(bytes);
        return {};
    }
    std::string body;
};

// Streams the body into the file, one progress event per chunk after the chunk is written.
class ProgressSink final : public BodySink {
public:
    ProgressSink(const AppHandle& app, json base, std::string save_path)
        : app_(app), base_(std::move(base)), save_path_(std::move(save_path)) {}

    // The file is opened here, not in the constructor, so no temporary file is made before the
    // sink is told that a body begins.
    Result<void> begin(std::uint64_t total) override {
        total_ = total;
        return file_.open(save_path_);
    }
    Result<void> chunk(std::string_view bytes) override {
        // A failed write returns before the counter moves, so progress events count only bytes
        // that were written.
        if (auto w = file_.write(bytes); !w) return w;
        downloaded_ += bytes.size();
        // Each event starts from a fresh copy, which leaves the fixed fields in base_ untouched
        // for the next chunk.
        json payload = base_;
        payload["total"] = total_;
        payload["downloaded"] = downloaded_;
        payload["percentage"] = percentage(downloaded_, total_);
        app_.emit("download-progress", payload);
        return {};
    }
    Result<void> commit() { return file_.commit(); }
    std::uint64_t total() const { return total_; }
    std::uint64_t downloaded() const { return downloaded_; }

private:
    // Held by reference: the handle must outlive the sink.
    const AppHandle& app_;
    json base_;  // id, url, file_name, save_path
    std::string save_path_;
    BodyFile file_;
    // Stays 0 while the size is unknown, which makes the percentage 0 as well.
    std::uint64_t total_ = 0;
    std::uint64_t downloaded_ = 0;
};

}  // namespace

// Keeps the last part that can serve as a name: "/a/b/./" gives "b", because empty parts and an
// inner "." are skipped. "/a/.." ends in ".." and gives the whole path.
std::string display_file_name(std::string_view save_path) {
    std::string_view last;
    std::size_t pos = 0;
    while (pos <= save_path.size()) {
        std::size_t next = save_path.find('/', pos);
        if (next == std::string_view::npos) next = save_path.size();
        std::string_view part = save_path.substr(pos, next - pos);
        // "." inside a path names nothing; a leading "." is the current folder, which is no name either.
        if (!part.empty() && !(part == "." && pos != 0)) last = part;
        pos = next + 1;
    }
    if (last.empty() || last == "." || last == "..") return utf8::lossy(save_path);
    return utf8::lossy(last);
}

std::string redact_credentials(std::string_view url) {
    // The authority follows "<scheme>:" and its slashes; without them the whole start may be one.
    std::size_t start = 0;
    std::size_t colon = url.find(':');
    // The colon ends a scheme only if a slash follows it. In "u:p@h/x" it separates name and
    // password, so the search starts at 0 and gives "***@h/x".
    bool scheme = colon != std::string_view::npos && colon > 0 && colon + 1 < url.size() &&
                  (url[colon + 1] == '/' || url[colon + 1] == '\\') &&
                  url.substr(0, colon).find_first_of("/?#@\\") == std::string_view::npos;
    if (scheme) {
        start = colon + 1;
        while (start < url.size() && (url[start] == '/' || url[start] == '\\')) ++start;
    }
    std::size_t end = url.find_first_of("/?#\\", start);
    if (end == std::string_view::npos) end = url.size();
    // The last "@" is the divider, so a password that itself contains "@" is hidden in full.
    std::size_t at = url.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, start)) + "***" + std::string(url.substr(start + at));
}

std::uint8_t percentage(std::uint64_t downloaded, std::uint64_t total) {
    if (total == 0) return 0;
    // The product is formed in 128 bits because downloaded * 100 can overflow 64. The division
    // rounds down: 1 of 3 gives 33. More bytes than announced go above 100, and 600 of 200 gives
    // 300, held at 255.
    unsigned __int128 share = static_cast<unsigned __int128>(downloaded) * 100 / total;
    return share > 255 ? 255 : static_cast<std::uint8_t>(share);
}

// Checks the target path before the request, but creates folders and files only after the whole
// body has arrived, so a failed transfer changes nothing on disk. The body has to fit in memory.
Result<json> download_file(const std::string& url, const std::string& save_path, std::chrono::seconds stall) {
    const std::string shown_url = redact_credentials(url);
    log::info(kTarget, "[FileSystem] Downloading: {} -> {}", shown_url, save_path);
    if (auto full = check_full_path(save_path); !full) return full.take_error();
    const std::string file_name = display_file_name(save_path);

    MemorySink sink;
    HttpOutcome got = http_get(url, sink, stall);
    switch (got.stage) {
        case HttpOutcome::Stage::Done: break;
        case HttpOutcome::Stage::Client: return fail("创建HTTP客户端失败: " + got.error);
        case HttpOutcome::Stage::Send:
        case HttpOutcome::Stage::Stalled: return fail("下载失败: " + got.error);
        case HttpOutcome::Stage::Status: return fail(http_failure(got.status, shown_url));
        case HttpOutcome::Stage::Begin:
        case HttpOutcome::Stage::Body:
        case HttpOutcome::Stage::Chunk: return fail("读取响应失败: " + got.error);
    }
    if (auto made = create_parent(save_path); !made) return made.take_error();
    BodyFile file;
    auto written = file.open(save_path);
    // Each step runs only if the one before succeeded, and the first error is the one reported.
    if (written) written = file.write(sink.body);
    if (written) written = file.commit();
    if (!written) return fail("写入文件失败: " + written.error());
    log::info(kTarget, "[FileSystem] Download completed: {} ({} bytes)", file_name, sink.body.size());
    return json(answer_text(file_name, sink.body.size()));
}

Result<json> download_file_with_progress(const AppHandle& app, const std::string& id, const std::string& url,
                                         const std::string& save_path, std::chrono::seconds stall) {
    const std::string shown_url = redact_credentials(url);
    log::info(kTarget, "[FileSystem] Downloading with progress: {} -> {}", shown_url, save_path);
    if (auto full = check_full_path(save_path); !full) return full.take_error();
    const std::string file_name = display_file_name(save_path);
    // The folder must exist before the request, unlike in download_file, because the sink opens
    // its file while the transfer runs.
    if (auto made = create_parent(save_path); !made) return made.take_error();

    // The event carries the id, so a listener can match it to its download. Its text is mostly the
    // bare cause, while the command's answer adds a prefix naming the step.
    auto failed = [&](const std::string& event_text, std::string answer) -> Result<json> {
        app.emit("download-error", json{{"id", id}, {"url", shown_url}, {"error", event_text}});
        return fail(std::move(answer));
    };

    ProgressSink sink(app, json{{"id", id}, {"url", shown_url}, {"file_name", file_name}, {"save_path", save_path}},
                      save_path);
    HttpOutcome got = http_get(url, sink, stall);
    switch (got.stage) {
        case HttpOutcome::Stage::Done: break;
        case HttpOutcome::Stage::Client: return failed(got.error, "创建HTTP客户端失败: " + got.error);
        case HttpOutcome::Stage::Send:
        case HttpOutcome::Stage::Stalled: return failed(got.error, "下载失败: " + got.error);
        case HttpOutcome::Stage::Status: {
            std::string message = http_failure(got.status, shown_url);
            return failed(message, message);
        }
        case HttpOutcome::Stage::Begin: return fail("创建文件失败: " + got.error);
        case HttpOutcome::Stage::Body: return failed(got.error, "读取数据失败: " + got.error);
        case HttpOutcome::Stage::Chunk: return failed(got.error, "写入文件失败: " + got.error);
    }
    // The target is replaced here, so this has to come before "download-complete": a listener may
    // open the file as soon as it gets that event.
    if (auto kept = sink.commit(); !kept) return failed(kept.error(), "写入文件失败: " + kept.error());
    app.emit("download-complete", json{{"id", id},
                                       {"url", shown_url},
                                       {"file_name", file_name},
                                       {"save_path", save_path},
                                       {"total", sink.total()}});
    log::info(kTarget, "[FileSystem] Download completed: {} ({} bytes)", file_name, sink.downloaded());
    // Reports the bytes actually written rather than the announced total, which may be 0.
    return json(answer_text(file_name, sink.downloaded()));
}

}  // namespace corvane::download

// Shared helpers for the host tests: temporary folders, XDG redirection, a reply that can be awaited.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "shared/app.hpp"

namespace corvane::test {

// Gives tests private folders, a private XDG environment and callbacks they can inspect, so that
// they stay off the user's own data. TempDir owns a folder for the length of a scope, and
// ScopedXdg builds on it, saving the environment first and restoring it at the end. WaitReply and
// RecordingEvents implement the program's reply and event interfaces and guard their records with
// a mutex, because calls may come from another thread. write_file and read_file handle raw bytes,
// so a test can look at files without going through the code under test.
class TempDir {
public:
    TempDir() {
        std::mt19937_64 rng{std::random_device{}()};
        path_ = std::filesystem::temp_directory_path() / ("corvane-test-" + std::to_string(rng()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // Errors go into ec, since an exception leaving a destructor ends the program. Owner
        // rights are added to an entry before the iterator moves on, so a locked folder is opened
        // before the walk descends into it.
        std::error_code ec;
        // Make everything removable again (tests take permissions away).
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Points XDG_DATA_HOME and XDG_CONFIG_HOME into a fresh temporary folder for the test's life.
class ScopedXdg {
public:
    ScopedXdg() {
        save("XDG_DATA_HOME");
        save("XDG_CONFIG_HOME");
        ::setenv("XDG_DATA_HOME", (dir_.path() / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
    }
    ~ScopedXdg() {
        // An empty optional means the variable was not set, so it is unset again and not left as
        // an empty string.
        for (auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
    std::filesystem::path data_home() const { return dir_.path() / "data"; }
    std::filesystem::path data_dir() const { return data_home() / "corvane"; }
    const std::filesystem::path& root() const { return dir_.path(); }

private:
    void save(const char* name) {
        const char* v = std::getenv(name);
        // The value is copied because the pointer from getenv may stop being valid once setenv
        // changes the variable.
        saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    // Destroyed after the destructor body has run, so the variables no longer point into the
    // folder when it is removed.
    TempDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct Answer {
    bool ok = false;
    json value;
    int answers = 0;
};

// Records the first answer; counts every answer so a test can see "exactly once".
class WaitReply final : public Reply {
public:
    void resolve(const json& value) override { answer(true, value); }
    void reject(const json& error) override { answer(false, error); }

    // The first answer, waiting up to five seconds.
    std::optional<Answer> wait() {
        // Returns nullopt on a timeout. A future gives up its value once, so wait() must not be
        // called again after it has returned an answer.
        if (future_.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return std::nullopt;
        Answer a = future_.get();
        std::lock_guard lock(mutex_);
        // The stored answer says 1; this replaces it with the count so far, so a second reply that
        // has already come in shows as 2.
        a.answers = count_;
        return a;
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    void answer(bool ok, const json& v) {
        std::lock_guard lock(mutex_);
        // A promise accepts one value and throws on a second, so later answers are counted but not
        // stored.
        if (count_++ == 0) promise_.set_value(Answer{ok, v, 1});
    }
    std::mutex mutex_;
    int count_ = 0;
    std::promise<Answer> promise_;
    // Needs promise_ to be constructed already, so it must stay declared after it.
    std::future<Answer> future_ = promise_.get_future();
};

class RecordingEvents final : public EventSink {
public:
    void emit(const std::string& event, const json& payload) override {
        std::lock_guard lock(mutex_);
        events.emplace_back(event, payload);
    }
    // Public together with events: a test that reads events while another thread may still emit
    // has to hold this lock.
    std::mutex mutex_;
    std::vector<std::pair<std::string, json>> events;
};

inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace corvane::test

// Child processes on POSIX: posix_spawn with an argv, close-on-exec pipes, an own process group, and a
// reaper per child that waits without reaping first, so a kill never hits a recycled process group.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/child_process.hpp"

extern char** environ;

namespace corvane::platform {

namespace {

// Relies on the GNU strerror_r, which returns the text and may leave buf untouched. Errno 2 gives
// "No such file or directory (os error 2)".
std::string system_text(int errnum) {
    char buf[256];
    const char* msg = strerror_r(errnum, buf, sizeof buf);
    return std::string(msg ? msg : "Unknown error") + " (os error " + std::to_string(errnum) + ")";
}

// Closes a descriptor once, on destruction.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        reset(o.release());
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Keeps a pipe end away from 0..2, so the child's dup2 onto its standard streams cannot clobber it.
bool lift_above_stdio(Fd& fd) {
    if (fd.get() > 2) return true;
    // Takes the lowest free number from 3 up and keeps close-on-exec. If the host runs with stdin
    // closed, a new pipe end may well be 0; it moves to 3 or above and reset() closes the 0.
    int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return false;
    fd.reset(moved);
    return true;
}

// On failure errno still tells the reason, and ends already opened stay with the caller's Fd
// objects, which close them.
bool make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
    return lift_above_stdio(read_end) && lift_above_stdio(write_end);
}

bool is_executable_file(const std::string& path) {
    struct stat st {};
    // Directories often carry the execute bit too, hence the check for a regular file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string executable_dir() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, std::size_t(n));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Walks a colon-separated list in order and skips empty entries instead of reading them as the
// current directory. For "/a:/b" start goes 0, 3, 6 and passes the size of 5, which ends the loop.
std::optional<std::string> find_in(const std::string& name, const std::string& dirs) {
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + (dir.back() == '/' ? "" : "/") + name;
            if (is_executable_file(candidate)) return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Shared by a child's handle and its reaper thread.
struct ExitState {
    std::mutex mutex;
    std::condition_variable changed;
    bool exited = false;  // set, under the mutex, just before the zombie is reaped
    ExitStatus status;
};

// The thread holds its own reference to the state, so it can finish after the child's handle is
// gone.
void reap_in_background(pid_t pid, std::shared_ptr<ExitState> state) {
    std::thread([pid, state] {
        siginfo_t info{};
        // Wait without reaping: while the zombie stays, its pid and process group cannot be reused.
        while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        {
            // The flag and the reap share one critical section: terminate() either sees exited, or
            // sends its signal while the zombie still holds the group id.
            std::lock_guard lock(state->mutex);
            state->exited = true;
            // A child that calls exit(3) ends with code 3, one killed by SIGKILL with signal 9.
            if (info.si_code == CLD_EXITED) state->status.code = info.si_status;
            else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) state->status.signal = info.si_status;
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        state->changed.notify_all();
    }).detach();
}

class PosixOutputPipe final : public OutputPipe {
public:
    explicit PosixOutputPipe(Fd fd) : fd_(std::move(fd)) {}
    std::ptrdiff_t read(char* buffer, std::size_t size, std::string& error) override {
        for (;;) {
            ssize_t n = ::read(fd_.get(), buffer, size);
            // 0 is the end of the stream, reached when no process holds the write end any more.
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            error = system_text(errno);
            return -1;
        }
    }

private:
    Fd fd_;
};

class PosixChildProcess final : public ChildProcess {
public:
    PosixChildProcess(pid_t pid, Fd input, std::shared_ptr<ExitState> state)
        : pid_(pid), input_(std::move(input)), state_(std::move(state)) {}

    // The limit covers the whole call, not each write. A timeout or error may come after part of
    // the bytes has gone into the pipe.
    std::optional<std::string> write_all(std::string_view bytes, std::chrono::milliseconds limit) override {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!bytes.empty()) {
            ssize_t n = ::write(input_.get(), bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(std::size_t(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // EAGAIN means the pipe is full, which the non-blocking end set up in start_child()
            // reports instead of blocking.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return system_text(errno);
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // The cast drops fractions, so under one millisecond left already counts as timed out.
            if (left.count() <= 0) return system_text(ETIMEDOUT);
            pollfd p{input_.get(), POLLOUT, 0};
            int r = ::poll(&p, 1, int(left.count()));
            if (r < 0 && errno != EINTR) return system_text(errno);
            if (r == 0) return system_text(ETIMEDOUT);
            // Readiness or a hang-up: the next write makes progress or reports the broken pipe.
        }
        return std::nullopt;
    }

    // The negative pid signals the whole group that start_child() made the child lead, so its own
    // children that stayed in the group end too.
    void terminate() override {
        std::lock_guard lock(state_->mutex);
        if (state_->exited) return;  // reaped: its group id may belong to someone else by now
        ::kill(-pid_, SIGKILL);
    }

    bool has_exited() const override {
        std::lock_guard lock(state_->mutex);
        return state_->exited;
    }

    std::optional<ExitStatus> wait_exit(std::chrono::milliseconds limit) override {
        std::unique_lock lock(state_->mutex);
        // The predicate also covers an exit before this call and wake-ups without cause. nullopt
        // means the exit was not recorded within the limit, and the caller may wait again.
        if (!state_->changed.wait_for(lock, limit, [&] { return state_->exited; })) return std::nullopt;
        return state_->status;
    }

    long id() const override { return long(pid_); }

private:
    pid_t pid_;
    Fd input_;
    std::shared_ptr<ExitState> state_;
};

// Overrides replace the host's variables of the same name, and the rest is inherited. Host entries
// are dropped first, so no overridden name appears twice.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        auto eq = entry.find('=');
        std::string name(entry.substr(0, eq));
        if (overrides.count(name)) continue;
        env.emplace_back(entry);
    }
    for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
    return env;
}

}  // namespace

// Searches the child's own PATH, then the host program's folder, then the host's PATH, and takes
// the first hit. A name with a slash comes back unchecked, so a wrong one shows up as an error
// from posix_spawn.
std::optional<std::string> resolve_program(const std::string& name, std::optional<std::string> child_path,
                                           const std::string& exe_dir, const std::string& host_path) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) return name;
    if (child_path) {
        if (auto found = find_in(name, *child_path)) return found;
    }
    if (!exe_dir.empty()) {
        if (auto found = find_in(name, exe_dir)) return found;
    }
    return find_in(name, host_path);
}

std::optional<StartedChild> start_child(const ChildSpec& spec, std::string& error) {
    // A write to a child that has gone must be an error answer, not the end of the host.
    static std::once_flag ignore_sigpipe;
    std::call_once(ignore_sigpipe, [] { ::signal(SIGPIPE, SIG_IGN); });

    std::optional<std::string> child_path;
    if (auto it = spec.env.find("PATH"); it != spec.env.end()) child_path = it->second;
    const char* host_path = std::getenv("PATH");
    auto program = resolve_program(spec.program, child_path, executable_dir(), host_path ? host_path : "");
    if (!program) {
        error = "program not found";
        return std::nullopt;
    }

    // Each end closes when its Fd goes out of scope. On success that shuts the child's ends here,
    // without which the output pipes would never reach their end.
    Fd in_r, in_w, out_r, out_w, err_r, err_w;
    if (!make_pipe(in_r, in_w) || !make_pipe(out_r, out_w) || !make_pipe(err_r, err_w)) {
        error = system_text(errno);
        return std::nullopt;
    }
    // Only the host's end is non-blocking, so a child that stops reading cannot hold a writer forever.
    ::fcntl(in_w.get(), F_SETFL, ::fcntl(in_w.get(), F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies, so the child keeps 0, 1 and 2 while the pipe ends
    // themselves close at exec.
    posix_spawn_file_actions_adddup2(&actions, in_r.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, out_w.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err_w.get(), 2);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);  // the host ignores it; the child gets the usual behaviour back
    // Without an empty mask the child would inherit whatever signals the calling thread has
    // blocked.
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &empty);
    // Group 0 means a new group whose id is the child's pid, which is what makes kill(-pid) reach
    // it.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> env = child_environment(spec.env);
    std::vector<char*> envp;
    // envp and argv only point into these strings, so env and args must stay unchanged until
    // posix_spawn returns.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args;
    // argv[0] is the name as the caller gave it, not the resolved path.
    args.push_back(spec.program);
    args.insert(args.end(), spec.args.begin(), spec.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, program->c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns the error number itself and need not set errno.
    if (rc != 0) {
        error = system_text(rc);
        return std::nullopt;
    }

    auto state = std::make_shared<ExitState>();
    try {
        reap_in_background(pid, state);
    } catch (const std::exception& e) {
        // Without a reaper the child would stay a zombie: end it and wait for it here.
        ::kill(-pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        error = e.what();
        return std::nullopt;
    }
    StartedChild started;
    started.process = std::make_unique<PosixChildProcess>(pid, std::move(in_w), state);
    started.out = std::make_unique<PosixOutputPipe>(std::move(out_r));
    started.err = std::make_unique<PosixOutputPipe>(std::move(err_r));
    return started;
}

}  // namespace corvane::platform

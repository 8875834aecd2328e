// Child processes with piped standard streams, started from an argv (never through a shell).
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

// The read end of one of a child's output pipes. Owned by one reader; closed when destroyed.
class OutputPipe {
public:
    virtual ~OutputPipe() = default;
    // Blocks until bytes arrive: the count read, 0 at the end of the data, -1 on a read error
    // (with `error` set to the system's text).
    virtual std::ptrdiff_t read(char* buffer, std::size_t size, std::string& error) = 0;
};

// How a child ended: its exit code, or the signal that ended it.
struct ExitStatus {
    std::optional<int> code;
    std::optional<int> signal;
};

// A started child. Destroying it closes the child's standard input; it never kills or waits for it
// (the child is reaped in the background when it ends).
class ChildProcess {
public:
    virtual ~ChildProcess() = default;
    // Writes all of `bytes` to the child's standard input. A child that has ended or closed its input,
    // or that takes in nothing for `limit`, gives the error text; the process never gets SIGPIPE.
    virtual std::optional<std::string> write_all(std::string_view bytes, std::chrono::milliseconds limit) = 0;
    // Ends the child and everything it started in its process group; failures are ignored.
    virtual void terminate() = 0;
    virtual bool has_exited() const = 0;
    // Waits up to `limit` for the child to end; nullopt while it still runs.
    virtual std::optional<ExitStatus> wait_exit(std::chrono::milliseconds limit) = 0;
    virtual long id() const = 0;
};

struct ChildSpec {
    std::string program;                     // a bare name is looked up on the PATH (see resolve_program)
    std::vector<std::string> args;           // argv[1..], each one argument, never re-split
    std::map<std::string, std::string> env;  // set on top of the host's environment
};

struct StartedChild {
    std::unique_ptr<ChildProcess> process;
    std::unique_ptr<OutputPipe> out;
    std::unique_ptr<OutputPipe> err;
};

// Starts the child in its own process group, in the host's current directory, with three new
// close-on-exec pipes as its standard streams. On failure: "program not found" or the system's text.
std::optional<StartedChild> start_child(const ChildSpec& spec, std::string& error);

// Finds a program: a name with a '/' is used as given; a bare name is looked for in the directories of
// `child_path` (the PATH the child gets), then `exe_dir`, then `host_path`. Empty entries (the
// current directory) are skipped. nullopt when nothing executable is found.
std::optional<std::string> resolve_program(const std::string& name, std::optional<std::string> child_path,
                                           const std::string& exe_dir, const std::string& host_path);

}  // namespace corvane::platform

// Bench-only: a page script taken from the file named by CORVANE_BENCH_PAGE_SCRIPT, and the command it
// reports through. `bench_mark` prints "bench-mark <CLOCK_MONOTONIC ms> <label>" to standard output, so a
// bench that started the program times the page's moments on the clock it started it by; with the script
// set, every command that arrives is printed as "bench-command <ms> <name>" too.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "core/args.hpp"
#include "shared/command_context.hpp"

namespace corvane {

namespace {
void print_line(std::string_view kind, std::string_view text) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%.*s %.3f %.*s\n", int(kind.size()), kind.data(), double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6,
                int(text.size()), text.data());
    std::fflush(stdout);
}
}  // namespace

Result<json> bench_mark(CommandCall& call) {
    auto label = call.args.text("label");
    if (!label) return label.take_error();
    print_line("bench-mark", *label);
    return json(nullptr);
}

void bench_trace_command(std::string_view name) {
    static const bool tracing = [] {
        const char* file = std::getenv("CORVANE_BENCH_PAGE_SCRIPT");
        return file && *file;
    }();
    if (tracing && name != "bench_mark") print_line("bench-command", name);
}

std::optional<std::string> bench_page_script() {
    const char* file = std::getenv("CORVANE_BENCH_PAGE_SCRIPT");
    if (!file || !*file) return std::nullopt;
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace corvane

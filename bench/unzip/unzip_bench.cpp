// Bench driver: one unzip_file extraction, as the command runs it, from the command line.
//   corvane_unzip_bench ARCHIVE TARGET
#include <cstdio>

#include "commands/download/unzip_file.hpp"
#include "core/log.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ARCHIVE TARGET\n", argv[0]);
        return 2;
    }
    corvane::log::target("app_lib::commands::download").set_level(spdlog::level::warn);
    auto r = corvane::download::unzip_file(argv[1], argv[2]);
    if (!r) {
        std::fprintf(stderr, "%s\n", r.error().c_str());
        return 1;
    }
    std::printf("%zu files\n", r->size());
    return 0;
}

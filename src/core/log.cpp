/*
 * Keeps one stderr logger per target name, created at info level on first request and reused
 * afterwards.
 */
#include "core/log.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <spdlog/sinks/stdout_sinks.h>

namespace corvane::log {

spdlog::logger& target(std::string_view name) {
    // Never destroyed, like the runtime's pool: a task may still log while the process exits.
    static auto* mutex = new std::mutex;
    static auto* sink =
        new std::shared_ptr<spdlog::sinks::stderr_sink_mt>(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    static auto* loggers = new std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>>();
    // Covers lookup and creation together, so two threads asking for a new name cannot both create
    // it.
    std::lock_guard lock(*mutex);
    auto it = loggers->find(name);
    if (it != loggers->end()) return *it->second;
    auto logger = std::make_shared<spdlog::logger>(std::string(name), *sink);
    logger->set_pattern("[%Y-%m-%dT%H:%M:%S%z %^%l%$ %n] %v");
    logger->set_level(spdlog::level::info);
    // Taken before the move below empties the pointer. The reference stays valid because entries
    // are never removed from the map.
    auto& ref = *logger;
    loggers->emplace(std::string(name), std::move(logger));
    return ref;
}

}  // namespace corvane::log

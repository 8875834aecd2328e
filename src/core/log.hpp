// The host's logging facade: level-filtered lines under module targets ("app_lib", "app_lib::commands::<module>").
#pragma once

#include <string_view>
#include <utility>

#include <spdlog/spdlog.h>

namespace corvane::log {

// The logger of one target, made on first use; all targets share one sink.
spdlog::logger& target(std::string_view name);

template <class... Args>
void info(std::string_view name, spdlog::format_string_t<Args...> fmt, Args&&... args) {
    target(name).info(fmt, std::forward<Args>(args)...);
}

template <class... Args>
void warn(std::string_view name, spdlog::format_string_t<Args...> fmt, Args&&... args) {
    target(name).warn(fmt, std::forward<Args>(args)...);
}

template <class... Args>
void error(std::string_view name, spdlog::format_string_t<Args...> fmt, Args&&... args) {
    target(name).error(fmt, std::forward<Args>(args)...);
}

}  // namespace corvane::log

/*
 * Records each request and answers it under one lock, so concurrent dialogs take different
 * answers. The constructor picks the source for good: with a file set the queue stays unread,
 * otherwise answers leave the queue from the front.
 */
#include "platform/scripted_dialogs.hpp"

#include <fstream>

namespace corvane::platform {

ScriptedDialogs::ScriptedDialogs(std::filesystem::path answers_file) : file_(std::move(answers_file)) {}

ScriptedDialogs::ScriptedDialogs(std::deque<std::optional<std::string>> answers) : queue_(std::move(answers)) {}

std::optional<std::string> ScriptedDialogs::open_file(const DialogOptions& o) { return answer(Kind::OpenFile, o); }
std::optional<std::string> ScriptedDialogs::pick_folder(const DialogOptions& o) { return answer(Kind::PickFolder, o); }
std::optional<std::string> ScriptedDialogs::save_file(const DialogOptions& o) { return answer(Kind::SaveFile, o); }

std::vector<ScriptedDialogs::Request> ScriptedDialogs::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::optional<std::string> ScriptedDialogs::answer(Kind kind, const DialogOptions& options) {
    std::lock_guard lock(mutex_);
    requests_.push_back({kind, options});
    if (!file_) {
        if (queue_.empty()) return std::nullopt;
        auto next = std::move(queue_.front());
        queue_.pop_front();
        return next;
    }
    std::ifstream in(*file_);
    std::string line;
    std::size_t index = 0;
    while (std::getline(in, line)) {
        // consumed_ counts the lines already used: at 2, the first two are skipped and the third
        // is the answer. Earlier lines must therefore stay in place.
        if (index++ < consumed_) continue;
        ++consumed_;
        // Drops the carriage return of a CRLF file first, so its blank lines count as empty too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) return std::nullopt;
        return line;
    }
    return std::nullopt;
}

}  // namespace corvane::platform

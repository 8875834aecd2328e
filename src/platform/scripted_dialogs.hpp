// File dialogs that answer from a script instead of asking the user: for tests and automation.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialogs.hpp"

namespace corvane::platform {

// Each dialog takes the next answer. From a file: one answer per line, a path, or an empty line for
// "closed without a choice"; the file is read again at every dialog, so a test may append answers
// while the program runs. With no answer left the dialog counts as cancelled.
class ScriptedDialogs final : public FileDialogs {
public:
    enum class Kind { OpenFile, PickFolder, SaveFile };
    struct Request {
        Kind kind;
        DialogOptions options;
    };

    explicit ScriptedDialogs(std::filesystem::path answers_file);
    explicit ScriptedDialogs(std::deque<std::optional<std::string>> answers);

    std::optional<std::string> open_file(const DialogOptions& options) override;
    std::optional<std::string> pick_folder(const DialogOptions& options) override;
    std::optional<std::string> save_file(const DialogOptions& options) override;

    // What was asked so far, in order.
    std::vector<Request> requests() const;

private:
    std::optional<std::string> answer(Kind kind, const DialogOptions& options);

    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> file_;
    std::size_t consumed_ = 0;
    std::deque<std::optional<std::string>> queue_;
    std::vector<Request> requests_;
};

}  // namespace corvane::platform

// Native file dialogs: open one file, pick a folder, save a file. Each call blocks until the user closes it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

struct DialogOptions {
    std::optional<std::string> start_folder;  // the system's default when absent
    std::optional<std::string> file_name;     // pre-filled name (folder picker and save dialog)
    std::vector<FileFilter> filters;          // empty: every file can be chosen
};

// Implementations must be callable from any thread except the GUI thread, and must not need an owner window.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen path, or nothing when the dialog was closed without a choice.
    virtual std::optional<std::string> open_file(const DialogOptions& options) = 0;
    virtual std::optional<std::string> pick_folder(const DialogOptions& options) = 0;
    virtual std::optional<std::string> save_file(const DialogOptions& options) = 0;
};

}  // namespace corvane::platform

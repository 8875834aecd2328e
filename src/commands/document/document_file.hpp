// open_document_file and save_document_dialog: a document's content file and a copy the user saves.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/json.hpp"
#include "core/result.hpp"
#include "platform/file_dialogs.hpp"

namespace corvane::document {

struct DocumentFile {
    std::string document_id;
    std::string user_id;
    std::string extension;                 // ".txt" or ".docx"
    std::optional<std::string> parent_id;  // the ids of the enclosing folders joined by "/"
};

// Starts the default application for a file; nullopt once started, else the desktop's error text.
using OpenFile = std::function<std::optional<std::string>(const std::filesystem::path&)>;

Result<json> open_document_file(const std::filesystem::path& data_dir, const DocumentFile& document,
                                const OpenFile& open);

struct SavedDocument {
    std::string document_id;
    std::string content;
    std::string suggested_name;
    std::string extension;
};

// Blocks while the save dialog is open. ".docx" content is Base64 and is decoded before any file is touched.
Result<json> save_document_dialog(const std::optional<std::filesystem::path>& downloads, platform::FileDialogs& dialogs,
                                  const SavedDocument& document);

}  // namespace corvane::document

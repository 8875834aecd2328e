// open_document_dialog: the user picks one file; its content comes back as text or Base64 inside a JSON text.
#pragma once

#include <string_view>

#include "core/json.hpp"
#include "core/result.hpp"
#include "platform/file_dialogs.hpp"

namespace corvane::document {

// Blocks while the dialog is open: run it on a thread of its own.
Result<json> open_document_dialog(platform::FileDialogs& dialogs);

// The answer for an already chosen path: the JSON text {content, fileType, filename, path}.
Result<json> read_picked_document(std::string_view path);

// "docx", "zip", "jpg" (also for jpeg), "png", "gif", "webp", else "txt".
std::string_view document_type(std::string_view file_name);

}  // namespace corvane::document

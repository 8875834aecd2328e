// The known-folder commands: full paths of the user's well-known folders.
#pragma once

#include "core/json.hpp"
#include "core/result.hpp"

namespace corvane::local_fs {

// The local data folder itself (the data directory's parent). Cheap: answered on the main thread.
Result<json> get_local_data_path();
Result<json> get_desktop_path();
Result<json> get_downloads_path();
Result<json> get_documents_path();

}  // namespace corvane::local_fs

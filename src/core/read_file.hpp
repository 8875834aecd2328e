// Reading a whole file into memory, with the errno of a failure.
#pragma once

#include <filesystem>
#include <string>

namespace corvane {

// False with `err` set when the file cannot be opened or read.
bool read_whole_file(const std::filesystem::path& file, std::string& out, int& err);

}  // namespace corvane

// Reading a whole file into memory, with the errno of a failure.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace corvane {

// False with `err` set when the file cannot be opened or read, or (EFBIG) when it holds more than `max` bytes.
bool read_whole_file(const std::filesystem::path& file, std::string& out, int& err,
                     std::size_t max = std::string().max_size());

}  // namespace corvane

// Taking a command's arguments out of its JSON object, with the envelope's rejection texts.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

#include "core/result.hpp"

namespace corvane {

// Reads the arguments of one invocation. Keys are looked up exactly as written; a value that is
// not an object has no keys. Taken strings are moved out of the object, so take each key once.
class Args {
public:
    Args(std::string_view command, json& object) : command_(command), object_(object) {}

    Result<std::string> text(std::string_view key);
    Result<std::optional<std::string>> optional_text(std::string_view key);
    Result<std::uint64_t> whole_number(std::string_view key);
    Result<std::optional<std::uint64_t>> optional_whole_number(std::string_view key);
    Result<std::vector<std::string>> text_list(std::string_view key);
    Result<std::map<std::string, std::string>> text_map(std::string_view key);
    // Any JSON value; null is accepted as null, only a missing key is refused.
    Result<json> json_value(std::string_view key);

    std::string_view command() const { return command_; }

private:
    json* find(std::string_view key);
    Error missing(std::string_view key) const;
    Error invalid(std::string_view key, const std::string& detail) const;

    std::string_view command_;
    json& object_;
};

// serde-like descriptions of a JSON value, as in "invalid type: integer `5`, expected a string".
std::string describe_unexpected(const json& value);

}  // namespace corvane

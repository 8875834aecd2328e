// The JSON type of the host: member order is kept as written, since some answers specify it.
#pragma once

#include <nlohmann/json.hpp>

namespace corvane {

using json = nlohmann::ordered_json;

}  // namespace corvane

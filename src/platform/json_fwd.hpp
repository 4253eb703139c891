// The JSON type the engine uses to pass content values around, without the full header.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace spa {
using Json = nlohmann::json;
}

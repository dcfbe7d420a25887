// Records as JSON values, for the packet and for the board's kept state.
#pragma once

#include <nlohmann/json.hpp>

#include "league/config.h"
#include "league/packet.h"

namespace league {

nlohmann::json RecordJson(const Record& r);
// A record this board wrote itself; throws std::runtime_error when damaged.
Record RecordFromJson(const nlohmann::json& j, const Config& c);

}  // namespace league

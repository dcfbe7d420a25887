// The board's league state as a file: JSON, replaced whole through a
// temporary name, so a run that dies leaves the last good state.
#pragma once

#include <string>

#include "league/config.h"
#include "league/state.h"

namespace league {

std::string StateText(const State& s);
// Throws std::runtime_error when the text is damaged.
State StateFromText(const std::string& text, const Config& c);

}  // namespace league

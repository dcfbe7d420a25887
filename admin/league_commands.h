// zoltadm's league commands: `league init|check|out|in|status|reset` and the
// league table as a bulletin (`bulletin --league`).
#pragma once

#include "admin/command_line.h"

namespace admin {

void AddLeagueCommands(CommandLine& line);

}  // namespace admin

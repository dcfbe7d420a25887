#include "admin/league_commands.h"

namespace admin {

// Nothing yet: the league's subcommands go here through line.Add, and
// `bulletin --league` as a flag on line.app's "bulletin" subcommand that sets
// line.bulletin_text.
void AddLeagueCommands(CommandLine&) {}

}  // namespace admin

// The files binkd shares with the league: packets written whole under a
// temporary name and renamed, the Binkley-style flow files that list them,
// the inbound read by content, and bad/ beside it.
#pragma once

#include <string>
#include <vector>

namespace league {

// Writes DIR/NAME through DIR/.NAME.tmp, synced, then renamed: binkd and
// the inbound's readers never see half a file.
void WriteWhole(const std::string& dir, const std::string& name, const std::string& bytes, int mode = 0644);

// binkd's flow file flavours: normal for the hub, which binkd calls; hold
// for a member, which picks its mail up when it polls.
enum class Flavour { kNormal, kHold };

// Appends "^PATH" (send, then delete) to BASE.flo or BASE.hlo while holding
// BASE.bsy, created exclusively as binkd does and removed right after.
// False when binkd holds the node busy (the caller tries again later).
bool ListInFlow(const std::string& base, Flavour flavour, const std::string& path);

// Regular files of the inbound that begin as league packets, oldest first;
// anything else there is other mail and is never touched, nor are the files
// binkd is still receiving (.dt, .hr) or hiding (a leading dot).
std::vector<std::string> PacketsIn(const std::string& inbound);

// Whole file; throws std::runtime_error.
std::string ReadWhole(const std::string& path);

// Moves a refused file into bad/ beside the inbound, under a name no other
// file there has; returns where it went.
std::string MoveToBad(const std::string& inbound, const std::string& path);

}  // namespace league

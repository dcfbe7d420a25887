// Three boards of one league on this machine, as the league tests set them
// up: the hub (member 1, "Hub BBS") and two members ("Alpha BBS", "Beta
// BBS"), each with its own game directory, spool and real binkd node on a
// loopback port; the hub's binkd serves, the members poll it.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/binkd_node.h"

namespace testing_support {

inline constexpr const char* kLeagueHub = "99:1/1@league";

struct LeagueBoard {
  int id = 0;
  std::string name;
  std::filesystem::path game, spool;
  std::unique_ptr<BinkdNode> binkd;
};

// zoltadm's command line run at a board: its exit status and standard output.
using BoardAdmin = std::function<std::pair<int, std::string>(int id, std::vector<std::string> args)>;

// Makes the boards under `root`, starts the hub's binkd and writes each
// board's league.cfg with `zoltadm league init` (league 7, "Pie League"), the
// hub's sysop handing each member its key. Failures are the test's.
void MakeLeagueBoards(const std::filesystem::path& root, std::map<int, LeagueBoard>& boards,
                      const BoardAdmin& admin);

}  // namespace testing_support

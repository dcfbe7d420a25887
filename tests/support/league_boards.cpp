/*
 * Builds a three-board league on one machine in two passes. The first pass creates each board's
 * directories, game data and binkd node. The hub gets a password link to each member and each
 * member one to the hub; every config is then written, but only the hub's server is started. The
 * second pass runs the admin's league init. std::map visits ids in ascending order, so the keys
 * printed by the hub's run exist before members 2 and 3 join.
 */
#include "tests/support/league_boards.h"

#include <gtest/gtest.h>

#include "game/files.h"

namespace testing_support {

void MakeLeagueBoards(const std::filesystem::path& root, std::map<int, LeagueBoard>& boards,
                      const BoardAdmin& admin) {
  const std::map<int, std::string> names = {{1, "Hub BBS"}, {2, "Alpha BBS"}, {3, "Beta BBS"}};
  for (const auto& [id, name] : names) {
    // boards[id] creates the entry, so the map may start empty.
    LeagueBoard& b = boards[id];
    b.id = id;
    b.name = name;
    const std::filesystem::path dir = root / ("board" + std::to_string(id));
    b.game = dir / "game";
    b.spool = dir / "spool";
    std::filesystem::create_directories(b.spool);
    std::string message;
    // ASSERT returns from this void function, so a failure stops the setup there.
    ASSERT_TRUE(zolt::InitGameDirectory(b.game, message)) << message;
    b.binkd = std::make_unique<BinkdNode>(dir / "ftn", "99:1/" + std::to_string(id) + "@league", FreeLoopbackPort());
  }
  for (int id : {2, 3}) {
    const std::string password = "pw" + std::to_string(id);
    // Each hub-member pair shares one password, pw2 or pw3.
    boards[1].binkd->AddLink(boards[id].binkd->address, boards[id].binkd->port, password);
    boards[id].binkd->AddLink(kLeagueHub, boards[1].binkd->port, password);
  }
  for (auto& [id, b] : boards) b.binkd->WriteConfig();
  boards[1].binkd->StartServer();

  // The hub's sysop starts the league; each member's sysop joins with the
  // key the hub's sysop handed over.
  std::vector<std::string> members;
  for (const auto& [id, b] : boards)
    members.push_back(std::to_string(id) + " 99:1/" + std::to_string(id) + "@league " + b.name);
  std::map<int, std::string> keys;
  for (auto& [id, b] : boards) {
    std::vector<std::string> args = {"league", "init", "--league", "7", "--name", "Pie League", "--me",
                                     std::to_string(id), "--hub", "1", "--outbound", b.binkd->outbound.string(),
                                     "--inbound", b.binkd->inbound.string(), "--spool", b.spool.string()};
    for (const std::string& m : members) args.insert(args.end(), {"--member", m});
    // keys.at throws if the hub's output gave no key for this id.
    if (id != 1) args.insert(args.end(), {"--key", std::to_string(id) + "=" + keys.at(id)});
    const auto [status, out] = admin(id, args);
    ASSERT_EQ(status, 0) << out;
    if (id == 1)
      for (int m : {2, 3}) {
        const size_t at = out.find("key " + std::to_string(m) + " ");
        ASSERT_NE(at, std::string::npos) << out;
        // The key starts after "key N " (6 characters for a one-digit N) and is taken as 64
        // characters.
        keys[m] = out.substr(at + 6, 64);
      }
  }
}

}  // namespace testing_support

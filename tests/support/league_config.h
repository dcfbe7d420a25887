// The league the league layer's unit tests play in: league 7, the hub
// (member 1, "Hub BBS") and two members ("Alpha BBS", "Beta BBS") on
// 99:1/n@league, member n's key 64 hex digits n. The hub holds every key, a
// member its own.
#pragma once

#include <string>

#include "league/address.h"
#include "league/config.h"
#include "league/key.h"

namespace testing_support {

inline league::Config LeagueConfig(int me) {
  league::Config c;
  c.league = 7;
  c.me = me;
  c.hub = 1;
  c.members = {{1, *league::ParseAddress("99:1/1@league"), "Hub BBS"},
               {2, *league::ParseAddress("99:1/2@league"), "Alpha BBS"},
               {3, *league::ParseAddress("99:1/3@league"), "Beta BBS"}};
  for (int k : {2, 3})
    if (me == 1 || me == k) c.keys[k] = *league::KeyFromHex(std::string(64, static_cast<char>('0' + k)));
  return c;
}

}  // namespace testing_support

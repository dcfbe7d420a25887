// Enrolment of a caller without a slot, and the paid name change.
#include <string>

#include "core/text.h"
#include "game/commands.h"
#include "kit/display.h"
#include "kit/file_display.h"
#include "kit/input.h"

namespace zolt {

// Repeats until an alias is accepted. The alias is upper-cased and trailing blanks are trimmed.
// Blank, NONE and one-letter names ask again, while QUIT leaves through ExitScreen. The accepted
// slot's record is read and filled in memory only; nothing is written back here.
void EnrolPlayer(Game& g) {
  kit::Door& d = g.d;
  for (;;) {
    std::string screen = "ZOLNEW.ANS";
    kit::ShowFile(d, screen, 0, 0);
    kit::PromptInput(d, {.maxLen = 20, .timeout = 180, .echoFg = kit::kBrightWhite,
                         .prompt = " Alias = ", .promptFg = kit::kYellow, .row = 19, .col = 1,
                         .echo = 1});
    const std::string a = d.InputLine;
    if (a == " " || a.empty()) continue;
    const std::string t = core::Upper(TrimTrailing(a));
    if (t == "QUIT") ExitScreen(g);
    if (t == "NONE" || TrimTrailing(a).size() < 2) continue;
    int found = 0;
    bool duplicate = false;
    // Scans from slot 1 and stops at the first slot that either bears the alias or reads NONE.
    for (int i = 1; i <= kSlots && found == 0; ++i) {
      // Aliases are stored in capitals: "pieman" is PIEMAN.
      const std::string alias = core::Upper(TrimTrailing(g.table[i].TableAlias));
      if (alias == t) {
        duplicate = true;
        found = i;
      } else if (alias == "NONE") {
        found = i;
      }
    }
    if (duplicate) {
      kit::PromptInput(d, {.maxLen = 1, .timeout = 120, .echoFg = kit::kBrightWhite,
                           .prompt = "Be original!  Try a non-duplicate name for a change!     ENTER",
                           .promptFg = kit::kYellow, .row = 21, .col = 1, .echo = 1});
      kit::ClearToEol(d, 21, 1, kit::kBlack);
      continue;
    }
    // No free slot was found and no duplicate: GameFull never returns.
    if (found == 0) GameFull(g);
    kit::ClearToEol(d, 21, 1, kit::kBlack);
    {
      // The player file is opened only for this read, so its lock is released when the block ends.
      PlayerFile file;
      g.me = file.Read(found);
    }
    // RealName comes from the session's user name, padded to its 30-byte field; Alias is stored in
    // capitals, padded to 20.
    g.me.RealName = Padded(d.s.UserName, 30);
    g.me.Alias = Padded(t, 20);
    g.me.LastDate = g.Today;
    g.MySlot = static_cast<int16_t>(found);
    g.score_base = g.me.Score;
    g.slot_unconfirmed = true;
    return;
  }
}

// Tells the caller the game is full, waits for Enter or the 120-second timeout, then leaves
// through ExitScreen.
void GameFull(Game& g) {
  kit::PromptInput(g.d, {.maxLen = 1, .timeout = 120, .echoFg = kit::kBrightWhite,
                         .prompt = "SORRY.....This game is FULL at this time!    Hit ENTER",
                         .promptFg = kit::kYellow, .row = 21, .col = 1, .echo = 1});
  ExitScreen(g);
}

// The change is refused without a message on Q, QUIT or NONE, and on a name any slot already uses,
// the caller's own included. It is also refused when fewer than 3 characters are typed or less
// than $400 is held. Otherwise the table entry holding the old alias takes the new one, and the
// record's alias and money change in memory.
void ChangeName(Game& g) {
  kit::PromptInput(g.d, {.maxLen = 20, .timeout = 180, .echoFg = kit::kBrightWhite,
                         .prompt = "$400 to change your name..enter new name or (Q)uit ",
                         .promptFg = kit::kYellow, .row = 21, .col = 1, .echo = 1});
  const std::string a = g.d.InputLine;
  const std::string upper = core::Upper(a);
  // Compared as stored: in capitals, without trailing blanks ("none " would
  // otherwise be stored as NONE and read as a free slot).
  const std::string wanted = TrimTrailing(upper);
  if (wanted == "Q" || wanted == "QUIT" || wanted == "NONE") return;
  for (int i = 1; i <= kSlots; ++i)
    if (core::Upper(TrimTrailing(g.table[i].TableAlias)) == wanted) return;
  // The length is of the answer as typed, trailing blanks included.
  if (a.size() < 3 || g.me.Money < 400) return;
  g.RedrawFlag = 'Y';
  const std::string mine = TrimTrailing(g.me.Alias);
  for (int i = 1; i <= kSlots; ++i) {
    // The table holds aliases without trailing blanks, so g.me.Alias is trimmed to match; the
    // comparison is exact, without case folding.
    if (g.table[i].TableAlias == mine) {
      g.table[i].TableAlias = TrimTrailing(upper);
      break;
    }
  }
  g.me.Alias = Padded(upper, 20);
  g.me.Money = static_cast<int16_t>(g.me.Money - 400);
}

}  // namespace zolt

// Enrolment of a caller without a slot, and the paid name change.
#include <string>

#include "core/text.h"
#include "game/commands.h"
#include "kit/display.h"
#include "kit/file_display.h"
#include "kit/input.h"

namespace zolt {

namespace {

void Ask(Game& g, int maxLen, int timeout, const char* prompt) {
  kit::PromptInput(g.d, maxLen, timeout, 15, 0, 0, prompt, 14, 0, 21, 1, 1);
}

}  // namespace

void EnrolPlayer(Game& g) {
  kit::Door& d = g.d;
  for (;;) {
    std::string screen = "ZOLNEW.ANS";
    kit::ShowFile(d, screen, 0, 0);
    kit::PromptInput(d, 20, 180, 15, 0, 0, " Alias = ", 14, 0, 19, 1, 1);
    const std::string a = d.InputLine;
    if (a == " " || a.empty()) continue;
    const std::string t = core::Upper(TrimTrailing(a));
    if (t == "QUIT") ExitScreen(g);
    if (t == "NONE" || TrimTrailing(a).size() < 2) continue;
    int found = 0;
    bool duplicate = false;
    for (int i = 1; i <= kSlots && found == 0; ++i) {
      const std::string alias = TrimTrailing(g.table[i].TableAlias);
      if (alias == TrimTrailing(a)) {
        duplicate = true;
        found = i;
      } else if (alias == "NONE") {
        found = i;
      }
    }
    if (duplicate) {
      Ask(g, 1, 120, "Be original!  Try a non-duplicate name for a change!     ENTER");
      kit::ClearToEol(d, 21, 1, 0);
      continue;
    }
    if (found == 0) {
      Ask(g, 1, 120, "SORRY.....This game is FULL at this time!    Hit ENTER");
      ExitScreen(g);
    }
    kit::ClearToEol(d, 21, 1, 0);
    {
      PlayerFile file;
      g.me = file.Read(found);
    }
    g.me.RealName = Padded(d.s.UserName, 30);
    g.me.Alias = Padded(t, 20);
    g.me.LastDate = g.Today;
    g.MySlot = static_cast<int16_t>(found);
    g.score_base = g.me.Score;
    return;
  }
}

void ChangeName(Game& g) {
  Ask(g, 20, 180, "$400 to change your name..enter new name or (Q)uit ");
  const std::string a = g.d.InputLine;
  const std::string upper = core::Upper(a);
  if (upper == "Q" || upper == "QUIT" || upper == "NONE") return;
  for (int i = 1; i <= kSlots; ++i)
    if (TrimTrailing(g.table[i].TableAlias) == TrimTrailing(a)) return;
  if (a.size() < 3 || g.me.Money < 400) return;
  g.RedrawFlag = 'Y';
  const std::string mine = TrimTrailing(g.me.Alias);
  for (int i = 1; i <= kSlots; ++i) {
    if (g.table[i].TableAlias == mine) {
      g.table[i].TableAlias = TrimTrailing(upper);
      break;
    }
  }
  g.me.Alias = Padded(upper, 20);
  g.me.Money = static_cast<int16_t>(g.me.Money - 400);
}

}  // namespace zolt

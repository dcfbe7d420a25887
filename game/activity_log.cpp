// The activity log ZOLLOG.DAT (a ring of 128-byte slots), the transfer file
// ZOLTRAN.DAT, and the listing of one day's log.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/text.h"
#include "game/commands.h"
#include "kit/display.h"
#include "kit/input.h"

namespace zolt {

namespace {

using Slot = std::array<uint8_t, kRecordSize>;

// Reads a signed 16-bit value stored low byte first: bytes 0x34 then 0x12 give 0x1234.
int16_t Get16(const Slot& s, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(s[at] | (s[at + 1] << 8)));
}

// Stores in the same byte order as Get16, so Get16 after Put16 at the same offset returns v; -1
// becomes 0xFF 0xFF.
void Put16(Slot& s, size_t at, int16_t v) {
  s[at] = static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF);
  s[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

// Copies exactly width bytes of the padded text, so bytes around the field are left as they were.
void PutText(Slot& s, size_t at, size_t width, const std::string& text) {
  const std::string padded = Padded(text, width);
  std::memcpy(s.data() + at, padded.data(), width);
}

}  // namespace

// The line holds twelve counts, each followed by a comma (hits, misses, bought, sold, each for
// pies 1 to 3), then the quoted name; hits of 1, 0 and 2 start it "1,0,2,".
void AppendTransfer(Game& g) {
  std::string line;
  for (const auto* counts : {&g.HitsByPie, &g.MissesByPie, &g.BoughtByPie, &g.SoldByPie})
    for (int k = 1; k <= 3; ++k) line += std::to_string((*counts)[k]) + ",";
  // Readers split the line on double quotes: one inside the name becomes a
  // single quote.
  std::string name = TrimTrailing(g.me.RealName);
  std::replace(name.begin(), name.end(), '"', '\'');
  line += "\"" + name + "\"";
  AppendLine(kTransferFile, line);
}

void WriteActivityLog(Game& g, const std::string& thrower) {
  std::vector<DayLogEntry> entries;
  // Takes the damage list from slot 1 up to the first "NONE" alias, at most 25 entries, all
  // credited to one thrower.
  for (int i = 1; i <= 25; ++i) {
    if (g.log[i].LogAlias == "NONE") break;
    entries.push_back({thrower, g.log[i].LogAlias, g.log[i].LogDamage});
  }
  WriteLogEntries(g.Today, entries);
}

void WriteLogEntries(const std::string& today, const std::vector<DayLogEntry>& entries) {
  // Opened even with nothing to add: a visit always leaves the log in place.
  SlotFile file(kLogFile);
  if (entries.empty()) return;
  // Offset 6 of header slot 1 holds the number of the last slot written; each entry goes to the
  // slot after it.
  int pointer = Get16(file.Read(1), 6);
  for (const DayLogEntry& e : entries) {
    ++pointer;
    // A pointer outside the ring (a damaged header) starts the ring again.
    if (pointer > kLogSlots || pointer < 1) pointer = 2;
    // The old slot is read first so bytes outside the written fields keep their contents.
    Slot slot = file.Read(pointer);
    PutText(slot, 0, 6, today);
    PutText(slot, 8, 20, e.Thrower);
    PutText(slot, 28, 20, e.Target);
    Put16(slot, 48, e.Damage);
    file.Write(pointer, slot);
  }
  // The header is read again after the entries and only its pointer is replaced.
  Slot header = file.Read(1);
  Put16(header, 6, static_cast<int16_t>(pointer));
  file.Write(1, header);
}

void ShowDayLog(Game& g, const std::string& wanted) {
  kit::Door& d = g.d;
  std::vector<DayLogEntry> day;
  {
    // The file's scope ends once the day's entries are gathered, before anything is drawn.
    SlotFile file(kLogFile);
    day = FindDayLog([&](int n) { return file.Read(n); }, wanted);
  }
  ShowTitle(g);
  kit::ShowText(d, wanted, {.fg = kit::kYellow, .row = 3, .col = 1, .newline = 1});
  int line = 4;
  bool quit = false;
  for (const DayLogEntry& e : day) {
    // A thrower of "NONE" ends the listing.
    if (TrimTrailing(e.Thrower) == "NONE") break;
    kit::ShowText(d,
                  TrimTrailing(e.Thrower) + "  did " + core::NumberText(e.Damage) +
                      " points worth of damage to " + TrimTrailing(e.Target),
                  {.fg = kit::kLightMagenta, .row = line, .col = 1, .newline = 1});
    ++line;
    // Rows 4 to 18 give 15 entries a page; then the caller may go on or quit.
    if (line == 19) {
      kit::PromptInput(d, {.maxLen = 1, .timeout = 180, .echoFg = kit::kBrightWhite,
                           .prompt = "Hit ENTER to continue or 'Q' to quit ",
                           .promptFg = kit::kYellow, .row = 22, .col = 20, .echo = 1});
      if (core::Upper(d.InputLine) == "Q") {
        quit = true;
        break;
      }
      kit::ClearScreen(d, kit::kBlack);
      ShowTitle(g);
      line = 4;
    }
  }
  // After Q the listing ends with no extra wait for ENTER.
  if (!quit) kit::PressEnter(d);
}

}  // namespace zolt

/*
 * Tests the two status rows at the foot of the local screen and the sysop keys that act on them,
 * all against a DoorHarness console. Node7 puts one fixed caller into the harness's session.
 * StatusLines draws the normal view, while StatusHelp and the Home key switch to the help view and
 * back. HandleSysopKey changes session fields that the next drawing shows. Table tests build a
 * fresh Node7 for each case so no change carries over, then compare only the slice of a row that
 * the case is about.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/door.h"
#include "kit/status.h"
#include "tests/support/door_harness.h"

namespace {

using testing_support::DoorHarness;

// The colours of most of the bar; cells that differ, such as the node number, are checked on their
// own.
constexpr int kBar = kit::Attribute(kit::kBlack, kit::kLightGrey);

// An 80-column row of blanks with the texts put at their columns.
std::string Row(std::initializer_list<std::pair<int, std::string>> at) {
  // Columns are 1-based, so {36, "ZOLT 1.3"} lands at indexes 35 to 42. The row stays 80 long,
  // like RowText's rows, while every text ends by column 80.
  std::string row(80, ' ');
  for (const auto& [col, text] : at) row.replace(static_cast<size_t>(col - 1), text.size(), text);
  return row;
}

// A remote caller on node 7 who logged on at 14:30; the clock reads 15:00.
struct Node7 {
  DoorHarness h;
  kit::Door& d = h.door;
  core::Session& s = h.door.s;

  Node7() {
    h.RemoteAnsiCaller();
    s.NodeNumber = 7;
    s.ErrorCorrected = true;
    s.LogonTime = "14:30";
    // Kept in step with LogonTime: 14*60+30 = 870. Against the 15:00 clock this gives the 30
    // minutes used that show at columns 71 to 73.
    s.LogonMinute = 14 * 60 + 30;
    s.LastCallDate = "12-24-93";
    s.SecurityLevel = 110;
    s.TimesOn = 5;
    s.Uploads = 3;
    s.Downloads = 4;
    // With a PCBoard kind the flag character shows at column 74; the door-sys case below expects a
    // blank there instead.
    s.DropFileKind = core::DropFileKind::kPcboardSys;
    s.SysopFlagChar = "X";
  }
  std::string RowText(int row) const { return h.console.screen().RowText(row); }
  int AttributeAt(int row, int col) const { return h.console.screen().Cell(row, col).attribute; }
};

// Mixing Node7 into the fixture lets TEST_F bodies use h, d and s directly.
struct StatusTest : ::testing::Test, Node7 {};

TEST_F(StatusTest, NormalViewPlacesEveryField) {
  kit::StatusLines(d);
  EXPECT_EQ(RowText(24), Row({{1, "7 (19200E) JOHN SMITH"}, {36, "ZOLT 1.3"}, {71, " 30"},
                              {74, "X14:30"}}));
  EXPECT_EQ(RowText(25), Row({{1, "G"}, {3, "(12-24-93)"}, {15, "Sec(0)=110"},
                              {27, "Times On= 5   Up:Dn=3:4"}, {60, "HOME=Help"}, {71, " 60"},
                              {75, "15:00"}}));
  // Only the node number is yellow on red; the bar colour starts at column 3.
  EXPECT_EQ(AttributeAt(24, 1), kit::Attribute(kit::kYellow, kit::kRed));
  EXPECT_EQ(AttributeAt(24, 2), kit::Attribute(kit::kYellow, kit::kRed));
  EXPECT_EQ(AttributeAt(24, 3), kBar);
  // The flag cell differs from the bar only by Attribute's third argument.
  EXPECT_EQ(AttributeAt(24, 74), kit::Attribute(kit::kBlack, kit::kLightGrey, true));
  EXPECT_EQ(AttributeAt(24, 80), kBar);
  EXPECT_EQ(AttributeAt(25, 80), kBar);
  EXPECT_EQ(d.StatusHelpShown, 0);
  // The door window ends at row 23, so scrolling never moves the two status rows.
  EXPECT_EQ(h.console.screen().ScrollBottom(), 23);
}

TEST_F(StatusTest, FieldsThatChangeTheirPlaceOrForm) {
  const struct {
    const char* name;
    std::function<void(core::Session&)> change;
    int row, col;
    std::string text;
  } cases[] = {
      {"two-digit node, local: no E", [](core::Session& t) {
         // Two digits fill columns 1 and 2 with no gap before the bracket.
         t.NodeNumber = 12;
         t.LocalMode = true;
         t.ConnectSpeed = "LOCAL";
       }, 24, 1, "12(LOCAL) JOHN SMITH "},
      {"no error correction", [](core::Session& t) { t.ErrorCorrected = false; }, 24, 3, "(19200) "},
      {"door name pushed right by a long name",
       [](core::Session& t) { t.UserName = std::string(40, 'N'); }, 24, 50, "NN  ZOLT 1.3"},
      {"minutes above 999 take four places from 70",
       [](core::Session& t) { t.LogonMinute = static_cast<int16_t>(15 * 60 - 1000); }, 24, 70,
       "1000"},
      {"minutes left above 999", [](core::Session& t) { t.MinutesLeft = 1234; }, 25, 70, "1234"},
      {"no time taken below zero", [](core::Session& t) { t.TimeAdjust = 100; }, 25, 70, "   0"},
      {"flag only for PCBoard kinds", [](core::Session& t) { t.DropFileKind = core::DropFileKind::kDoorSys; }, 24, 74, " 14:30"},
      {"plain caller", [](core::Session& t) { t.AnsiDetected = false; }, 25, 1, "A ("},
      {"times on 0", [](core::Session& t) { t.TimesOn = 0; }, 25, 27, "Times On= 0   Up"},
      {"times on 42", [](core::Session& t) { t.TimesOn = 42; }, 25, 27, "Times On=42  Up"},
      {"times on 123", [](core::Session& t) { t.TimesOn = 123; }, 25, 27, "Times On=123  Up"},
      {"times on 1234", [](core::Session& t) { t.TimesOn = 1234; }, 25, 27, "Times On=1,234  Up"},
      {"times on 12345", [](core::Session& t) { t.TimesOn = 12345; }, 25, 27,
       "Times On=12,345  Up"},
  };
  // Worked examples. The long name starts at column 12 after "7 (19200E) " and its 40 letters end
  // at column 51; two blanks follow, so the door name moves to column 54. LogonMinute 900-1000 =
  // -100 makes 1000 minutes used against 15:00, which needs four places from column 70. TimeAdjust
  // 100 against 60 minutes left shows 0. Times On gains a comma from 1,000 on, and the gap before
  // Up varies, so each width is pinned separately.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Node7 for each case; the fixture's own one stays untouched.
    Node7 base;
    c.change(base.s);
    kit::StatusLines(base.d);
    // Only the expected text's width is compared, so the other fields on the row do not affect the
    // case.
    EXPECT_EQ(base.RowText(c.row).substr(static_cast<size_t>(c.col - 1), c.text.size()), c.text);
  }
}

TEST_F(StatusTest, HelpViewForBothLegendsAndBack) {
  // Both set, so the flags row reads [Y] for them while the page bell stays [N].
  s.PrinterOn = true;
  s.CallerAlarm = true;
  const std::string flags =
      "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display  F10=Chat";
  // Home toggles: the first press opens help and the second returns to the normal view.
  kit::HandleSysopKey(d, 18176);  // Home
  EXPECT_EQ(d.StatusHelpShown, 1);
  EXPECT_EQ(RowText(24), "7 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   "
                         "\x1a = Level+   \x1b = Level- ");
  EXPECT_EQ(RowText(25), flags + " ");
  // The legend keeps the bar colour at column 3, where the normal view is still red.
  EXPECT_EQ(AttributeAt(24, 3), kBar);

  kit::HandleSysopKey(d, 18176);
  EXPECT_EQ(d.StatusHelpShown, 0);
  EXPECT_EQ(RowText(25).substr(59, 9), "HOME=Help");

  // A door-sys kind gets a legend without the ALT keys; the two-digit node is still written first.
  s.DropFileKind = core::DropFileKind::kDoorSys;
  s.NodeNumber = 12;
  kit::StatusHelp(d);
  EXPECT_EQ(RowText(24), "12 \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     "
                         "\x1b = Subtract Level  ");
  EXPECT_EQ(RowText(25), flags + " ");

  // With the local display off the view only switches.
  kit::StatusHelp(d);
  // The StatusHelp call above went back to the normal view. With the display off, the next call
  // must flip the flag yet draw nothing, which the cleared rows prove.
  s.ScreenDisplay = false;
  h.console.ClearRows(24, 25);
  kit::StatusHelp(d);
  EXPECT_EQ(d.StatusHelpShown, 1);
  EXPECT_EQ(RowText(24), std::string(80, ' '));
}

TEST_F(StatusTest, SysopKeys) {
  const struct {
    const char* name;
    int32_t key;
    core::DropFileKind kind;
    std::function<void(const kit::Door&)> check;
  } cases[] = {
      {"Up: five more minutes", 18432, core::DropFileKind::kPcboardSys,
       [](const kit::Door& t) {
         // Up takes five off TimeAdjust, giving the caller five more than the 60 minutes.
         EXPECT_EQ(t.s.TimeAdjust, -5);
         EXPECT_EQ(t.s.MinutesLeftNow, 65);
       }},
      {"Down: five less", 20480, core::DropFileKind::kPcboardSys, [](const kit::Door& t) { EXPECT_EQ(t.s.MinutesLeftNow, 55); }},
      {"Left: level down", 19200, core::DropFileKind::kPcboardSys, [](const kit::Door& t) { EXPECT_EQ(t.s.SecurityLevel, 109); }},
      {"Right: level up", 19712, core::DropFileKind::kPcboardSys, [](const kit::Door& t) { EXPECT_EQ(t.s.SecurityLevel, 111); }},
      {"F3: printer", 15616, core::DropFileKind::kPcboardSys,
       [](const kit::Door& t) {
         EXPECT_TRUE(t.s.PrinterOn);
         // F3 also switches to the help view, where the printer flag is listed.
         EXPECT_EQ(t.StatusHelpShown, 1);
       }},
      {"F4: page bell", 15872, core::DropFileKind::kPcboardSys, [](const kit::Door& t) { EXPECT_TRUE(t.s.PageBell); }},
      {"F7: alarm", 16640, core::DropFileKind::kPcboardSys, [](const kit::Door& t) { EXPECT_TRUE(t.s.CallerAlarm); }},
      {"Alt-X over X", 11520, core::DropFileKind::kUsersSys, [](const kit::Door& t) { EXPECT_EQ(t.s.SysopFlagChar, " "); }},
      {"Alt-N over X", 12544, core::DropFileKind::kPcboardSys, [](const kit::Door& t) { EXPECT_EQ(t.s.SysopFlagChar, "N"); }},
      {"Alt-N, not PCBoard", 12544, core::DropFileKind::kDoorSys,
       [](const kit::Door& t) { EXPECT_EQ(t.s.SysopFlagChar, "X"); }},
      {"unknown key", 'A', core::DropFileKind::kPcboardSys, [](const kit::Door& t) { EXPECT_EQ(t.s.TimeAdjust, 0); }},
  };
  // Each key meets a fresh caller of the drop-file kind the case picks. Alt-N leaves the flag
  // alone for door-sys.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Node7 t;
    t.s.DropFileKind = c.kind;
    kit::HandleSysopKey(t.d, c.key);
    c.check(t.d);
  }

  // Three presses of Up: a quarter of an hour more at once.
  for (int i = 0; i < 3; ++i) kit::HandleSysopKey(d, 18432);
  // Three presses add 15 to 60, and row 25 is redrawn as " 75" at columns 71 to 73.
  EXPECT_EQ(s.MinutesLeftNow, 75);
  EXPECT_EQ(RowText(25).substr(70, 3), " 75");
}

TEST_F(StatusTest, F9SwitchesTheLocalDisplay) {
  kit::StatusLines(d);
  // Turning the display off blanks the status rows and hides the cursor. The second press restores
  // the view, the 23-row window and the cursor.
  kit::HandleSysopKey(d, 17152);
  EXPECT_FALSE(s.ScreenDisplay);
  EXPECT_EQ(RowText(24), std::string(80, ' '));
  EXPECT_FALSE(h.console.screen().CursorVisible());

  kit::HandleSysopKey(d, 17152);
  EXPECT_TRUE(s.ScreenDisplay);
  EXPECT_EQ(RowText(24).substr(0, 9), "7 (19200E");
  EXPECT_EQ(h.console.screen().ScrollBottom(), 23);
  EXPECT_TRUE(h.console.screen().CursorVisible());
}

TEST_F(StatusTest, F8SendsTheCallerBack) {
  s.DropFileKind = core::DropFileKind::kChain;  // nothing to write back
  // F8 takes the caller out of the door: Run must not report -1, and the goodbye text must reach
  // the port.
  EXPECT_NE(h.Run([&] { kit::HandleSysopKey(d, 16896); }), -1);
  EXPECT_NE(h.port.sent.find("Thank you for using"), std::string::npos);
}

}  // namespace

/*
 * Exercises StartDoor through DoorHarness, whose Start runs start-up on a list of arguments; in
 * these cases it returns -1 when the session went ahead and 0 when start-up ended early. Most
 * cases write a configuration file whose first line names the drop file, followed by three fixed
 * lines. They then check the session fields, the line reported through the caller_placed hook, how
 * often the fake port was opened, what the screen model shows, and what was appended to
 * TSLINK.ERR. The cases cover command-line options, token expansion, picking a drop-file reader by
 * the path's end, and each failure that stops start-up.
 */
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text.h"
#include "kit/door.h"
#include "tests/support/door_harness.h"
#include "tests/support/fixtures.h"

namespace {

using testing_support::DoorHarness;
using testing_support::TempDir;

// Drops only trailing blanks, so a padded screen row can be compared with its text; leading blanks
// stay.
std::string Trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// A DOOR.SYS as a BBS writes it for a remote ANSI caller, short form.
std::string DoorSys(const std::string& port = "COM1:") {
  // Thirty-one lines, the first the port so a case can vary it. The status-line case below reads
  // node 2 from the fourth line and 45 minutes from the nineteenth.
  const char* lines[] = {port.c_str(), "19200", "8", "2", "19200", "Y", "N", "Y", "Y",
                         "JOHN SMITH", "SPRINGFIELD, IL", "555-1234", "555-9876", "SECRET", "100",
                         "12", "01/02/93", "2700", "45", "GR", "24", "N", "1,2,3", "1", "12/31/99",
                         "17", "Z", "3", "9", "0", "10000"};
  std::string out;
  // Every line, the last included, ends in CR LF as a BBS writes it.
  for (const char* l : lines) out += std::string(l) + "\r\n";
  return out;
}

// A door started on a drop file in a directory of its own, noting where
// start-up placed the caller.
struct PlacedStart {
  // Its own directory, so the drop file, zolt.cfg and any TSLINK.ERR of one case never meet
  // another's.
  TempDir here;
  DoorHarness g;
  // Every line start-up reports through caller_placed, in order; a case expects exactly one, or
  // none when start-up fails.
  std::vector<kit::CallerLine> placed;
  // What Start returned: -1 when the session went ahead, 0 when start-up ended.
  int code = 0;
  PlacedStart(const char* drop_name, const std::string& drop, const std::vector<std::string>& args) {
    here.Write(drop_name, drop);
    // The configuration's first line is the drop file's full path, so it is found wherever the
    // door runs.
    here.Write("zolt.cfg", here.File(drop_name) + "\r\nThe Pie Shop\r\nSam\r\nSysop\r\n");
    // The hook is set before Start because the placement happens during start-up itself.
    g.door.caller_placed = [this](kit::CallerLine where) { placed.push_back(where); };
    code = g.Start(args);
  }
};

struct StartDoorTest : ::testing::Test {
  TempDir dir;
  DoorHarness h;
  kit::Door& d = h.door;
  // Writes zolt.cfg with the given first line, the three fixed lines, then `more`; the GTUSER.BBS
  // case passes its port and node lines there.
  void Config(const std::string& first_line, const std::string& more = "") {
    dir.Write("zolt.cfg", first_line + "\r\nThe Pie Shop\r\nSam\r\nSysop\r\n" + more);
  }
};

TEST_F(StartDoorTest, LocalWordNeverReadsTheConfiguration) {
  // Each tail holds LOCAL as a word of its own, in either case, after a configuration name that
  // exists, is missing or is absent. None is read, no port is opened and config_file stays empty.
  for (const char* tail : {"CFG.TXT LOCAL", "missing.cfg local", "LOCAL"}) {
    DoorHarness g;
    std::vector<kit::CallerLine> placed;
    g.door.caller_placed = [&](kit::CallerLine where) { placed.push_back(where); };
    EXPECT_EQ(g.Start({tail}), -1) << tail;
    EXPECT_TRUE(g.door.s.LocalMode);
    EXPECT_EQ(g.door.s.UserName, "SysOp");
    EXPECT_EQ(g.door.s.MinutesLeft, 999);
    EXPECT_EQ(g.door.s.DropFileKind, core::DropFileKind::kNone);
    // Each local session gets the same fixed defaults: SysOp, 999 minutes, no drop-file kind and
    // this last-call date.
    EXPECT_EQ(g.door.s.LastCallDate, "121226");
    EXPECT_EQ(g.port.opens, 0);
    EXPECT_FALSE(g.door.config_file);
    EXPECT_EQ(placed, std::vector<kit::CallerLine>{kit::CallerLine::kLocal});
  }
}

// On Linux the sysop's own programs live under /usr/local: such a path is
// read as the configuration, never taken for the LOCAL option.
TEST_F(StartDoorTest, LocalInsideAPathIsNoOption) {
  // With /FD and a remote drop file, the port is opened once and the session is not local.
  dir.Write("DOOR.SYS", DoorSys());
  std::filesystem::create_directories(dir.File("local"));
  dir.Write("local/zolt.cfg", dir.File("DOOR.SYS") + "\r\nThe Pie Shop\r\nSam\r\nSysop\r\n");
  EXPECT_EQ(h.Start({dir.File("local/zolt.cfg"), "/FD"}), -1);
  EXPECT_FALSE(d.s.LocalMode);
  EXPECT_EQ(d.s.UserName, "JOHN SMITH");
  EXPECT_EQ(h.port.opens, 1);
}

// Each case varies the words after the configuration name. /5 just after the name sets interrupt
// 5, but after /FD it leaves 0. %IRQ% takes the IRQ variable, or 0 when it is unset. A first word
// 12* sets 12. CommandTail is always the first word as given, case and slashes kept.
TEST_F(StartDoorTest, InterruptAndFossilOptions) {
  struct Case {
    std::vector<std::string> args;
    std::string irq_env;
    int16_t irq;
    bool fossil;
    std::string tail;
  } cases[] = {
      {{"CFG.TXT", "/5", "/FD", "LOCAL"}, "", 5, true, "CFG.TXT"},
      {{"CFG.TXT", "/fd", "/5", "LOCAL"}, "", 0, true, "CFG.TXT"},
      {{"CFG.TXT", "%IRQ%", "/FD", "LOCAL"}, "7", 7, true, "CFG.TXT"},
      {{"CFG.TXT", "%IRQ%", "LOCAL"}, "", 0, false, "CFG.TXT"},
      {{"12*", "LOCAL"}, "", 12, false, "12*"},
      {{"Doors/Zolt.Cfg", "LOCAL"}, "", 0, false, "Doors/Zolt.Cfg"},
  };
  for (const Case& c : cases) {
    DoorHarness g;
    // An empty irq_env leaves IRQ unset, which the fourth case needs.
    if (!c.irq_env.empty()) g.sys.env["IRQ"] = c.irq_env;
    g.Start(c.args);
    EXPECT_EQ(g.door.s.IrqNumber, c.irq) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(g.door.s.UseFossil, c.fossil) << c.args[1];
    EXPECT_EQ(g.door.s.CommandTail, c.tail);
  }
}

TEST_F(StartDoorTest, NoConfigurationNamed) {
  // With no arguments, the message starts at column 20 of row 20 (substr(19) skips 19 cells), and
  // no error report is written.
  EXPECT_EQ(h.Start({}), 0);
  EXPECT_EQ(Trimmed(h.console.screen().RowText(20)).substr(19), "No Configuration file has been specified!");
  EXPECT_FALSE(dir.Exists("TSLINK.ERR"));
}

TEST_F(StartDoorTest, MissingOrShortConfigurationGoesToTheErrorReport) {
  EXPECT_EQ(h.Start({"nothere.cfg"}), 0);
  EXPECT_NE(dir.Read("TSLINK.ERR").find("ERROR #  53  in Line 11 "), std::string::npos);
  DoorHarness g;
  dir.Write("short.cfg", "door.sys\r\nBBS\r\nSam\r\n");
  EXPECT_EQ(g.Start({"short.cfg"}), 0);
  EXPECT_NE(dir.Read("TSLINK.ERR").find("ERROR #  62  in Line 11 "), std::string::npos);
}

// Each variable is replaced only once, whatever its case: %pcbnode% becomes 3, the later %PCBNODE%
// stays as written. The unset %WCNODEID% becomes nothing, and the lower-case door.sys keeps its
// case.
TEST_F(StartDoorTest, TokensAreExpandedOncePathKeepsItsCase) {
  h.sys.env["PCBNODE"] = "3";
  h.sys.env["PCBDRIVE"] = "/bbs";
  Config("%PCBDRIVE%/node%pcbnode%/%PCBNODE%/%WCNODEID%door.sys");
  h.Start({"zolt.cfg"});
  EXPECT_EQ(d.s.DropFilePath, "/bbs/node3/%PCBNODE%/door.sys");
}

TEST_F(StartDoorTest, ReaderIsChosenByTheEndOfThePath) {
  struct Case {
    const char* path;
    core::DropFileKind kind;
  } cases[] = {{"/x/PCBOARD.SYS", core::DropFileKind::kPcboardSys}, {"/x/users.sys", core::DropFileKind::kUsersSys},     {"/x/CALLINFO.BBS", core::DropFileKind::kCallinfo},
               {"/x/chain.txt", core::DropFileKind::kChain},   {"/x/DORINFO1.DEF", core::DropFileKind::kDorinfo},  {"/x/dorinfo1.txt", core::DropFileKind::kDorinfo},
               {"/x/SFDOORS.DAT", core::DropFileKind::kSfdoors}, {"/x/GTUSER.BBS", core::DropFileKind::kGtuser},    {"/x/tribbs.sys", core::DropFileKind::kTribbs}};
  // None of these files exists, so start-up fails with 0; the kind was already chosen from the
  // name. Both .DEF and .TXT select the DORINFO reader.
  for (const Case& c : cases) {
    DoorHarness g;
    Config(c.path);
    EXPECT_EQ(g.Start({"zolt.cfg"}), 0) << c.path;  // no such drop file: the error report
    EXPECT_EQ(g.door.s.DropFileKind, c.kind) << c.path;
  }
  DoorHarness g;
  // A name no reader knows lists the known names instead; row 3 holds their first line.
  Config("/x/unknown.dat");
  EXPECT_EQ(g.Start({"zolt.cfg"}), 0);
  EXPECT_EQ(Trimmed(g.console.screen().RowText(3)),
            "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,");
}

TEST_F(StartDoorTest, GtuserTakesPortAndNodeFromTheConfiguration) {
  Config("gtuser.bbs", "0\r\n7\r\n");
  h.Start({"zolt.cfg"});
  EXPECT_EQ(d.s.ComPort, 1);
  EXPECT_EQ(d.s.NodeNumber, 7);
  DoorHarness g;
  Config("gtuser.bbs");
  g.Start({"zolt.cfg"});
  EXPECT_EQ(g.door.s.ComPort, 1);
  EXPECT_EQ(g.door.s.NodeNumber, 1);
}

TEST_F(StartDoorTest, DoorSysSessionOpensTheFossilPort) {
  // The configuration names door.sys in lower case and the file is DOOR.SYS, so the name is
  // matched whatever its case.
  Config(dir.File("door.sys"));
  dir.Write("DOOR.SYS", DoorSys());  // found whatever the case
  EXPECT_EQ(h.Start({"zolt.cfg", "/FD"}), -1);
  EXPECT_EQ(d.s.DropFileKind, core::DropFileKind::kDoorSys);
  EXPECT_EQ(d.s.UserName, "JOHN SMITH");
  EXPECT_EQ(d.s.FirstName, "JOHN");
  EXPECT_FALSE(d.s.LocalMode);
  EXPECT_EQ(d.s.FossilStatus, line::kFossilPresent);
  EXPECT_TRUE(h.port.last_open_fossil);
  EXPECT_TRUE(d.carrier_event_armed);
  EXPECT_EQ(d.s.MinutesLeftNow, 45);
  // The configuration is left open after start-up so ReadConfigLine can go on reading it.
  EXPECT_TRUE(d.config_file && d.config_file->is_open());
  // The status lines show who is on.
  EXPECT_EQ(h.console.screen().RowText(24).substr(0, 22), "2 (19200) JOHN SMITH  ");
}

// A drop file that says "local" never makes a local session: the caller is
// then on stdio. /FD says where the caller is, whatever the drop file says.
TEST_F(StartDoorTest, OnlyTheCommandLineMakesALocalSession) {
  // Ports COM0 and COM16 put the caller on stdio through FOSSIL, and so does /FD. Only COM2
  // without /FD is the serial device, without FOSSIL. Every case opens the port once and arms the
  // carrier event.
  struct Case {
    const char* drop_name;
    std::string drop;
    std::vector<std::string> args;
    kit::CallerLine placed;
    bool fossil;
  } cases[] = {
      {"DOOR.SYS", DoorSys("COM0:"), {"zolt.cfg"}, kit::CallerLine::kStdio, true},
      {"DOOR.SYS", DoorSys("COM0:"), {"zolt.cfg", "/FD"}, kit::CallerLine::kStdio, true},
      {"DOOR.SYS", DoorSys("COM16:"), {"zolt.cfg"}, kit::CallerLine::kStdio, true},
      {"DOOR.SYS", DoorSys("COM2:"), {"zolt.cfg", "/FD"}, kit::CallerLine::kStdio, true},
      {"DOOR.SYS", DoorSys("COM2:"), {"zolt.cfg"}, kit::CallerLine::kDevice, false},
      {"DORINFO1.DEF",
       "BBS\r\nSAM\r\nSYSOP\r\nCOM0\r\n0 BAUD,N,8,1\r\n0\r\nJOHN\r\nSMITH\r\nTOWN\r\n1\r\n"
       "100\r\n45\r\n",
       {"zolt.cfg"}, kit::CallerLine::kStdio, true},
  };
  for (const Case& c : cases) {
    // Labels a failing case by the drop file's first five characters and the last argument.
    SCOPED_TRACE(c.drop.substr(0, 5) + " " + c.args.back());
    PlacedStart start(c.drop_name, c.drop, c.args);
    DoorHarness& g = start.g;
    EXPECT_EQ(start.code, -1);
    EXPECT_FALSE(g.door.s.LocalMode);
    EXPECT_EQ(g.door.s.UseFossil, c.fossil);
    EXPECT_EQ(g.port.opens, 1);
    EXPECT_EQ(g.port.last_open_fossil, c.fossil);
    EXPECT_TRUE(g.door.carrier_event_armed);
    EXPECT_EQ(start.placed, std::vector<kit::CallerLine>{c.placed});
  }
}

// Today's packages name the caller's line in the drop file; the sysop's /FD
// and /CONNECT come first, whatever the drop file says.
TEST_F(StartDoorTest, TheLineTheDropFileOrCommandLineNames) {
  // Lines three onward of a DOOR32.SYS; each case puts the comm type and the descriptor in front.
  const std::string door32 = "\r\n38400\r\nBBS 1.0\r\n3\r\nJohn Smith\r\nJS\r\n50\r\n45\r\n1\r\n2\r\n";
  // Synchronet's socket is its relay of decoded bytes: raw unless the sysop says otherwise.
  const std::string relay = "\r\n38400\r\nSynchronet 3.22a\r\n3\r\nJohn Smith\r\nJS\r\n50\r\n45\r\n1\r\n2\r\n";
  // The cases show that lines ending in LF alone are read as well. A socket is telnet unless /RAW
  // is given or the BBS is the relay; /Telnet makes the relay telnet again. /FD turns a socket
  // into stdio, and type 1 is the serial device. /CONNECT overrides the drop file with the address
  // it names. DOOR.SYS names STDIO or SOCKETn after COM0:, read in any case.
  struct Case {
    const char* drop_name;
    std::string drop;
    std::vector<std::string> args;
    kit::CallerLine where;
    int socket;
    bool telnet;
    bool utf8;
    std::string connect_to;
  } cases[] = {
      {"DOOR32.SYS", "2\r\n7" + door32, {"zolt.cfg"}, kit::CallerLine::kSocket, 7, true, false, ""},
      {"DOOR32.SYS", "2\n7" + door32, {"zolt.cfg", "/raw", "/UTF8"}, kit::CallerLine::kSocket, 7,
       false, true, ""},
      {"DOOR32.SYS", "2\r\n7" + relay, {"zolt.cfg"}, kit::CallerLine::kSocket, 7, false, false, ""},
      {"DOOR32.SYS", "2\r\n7" + relay, {"zolt.cfg", "/Telnet"}, kit::CallerLine::kSocket, 7, true,
       false, ""},
      {"DOOR32.SYS", "2\r\n7" + door32, {"zolt.cfg", "/TELNET", "/RAW"}, kit::CallerLine::kSocket, 7,
       false, false, ""},
      {"DOOR32.SYS", "2\r\n-1" + door32, {"zolt.cfg", "/FD"}, kit::CallerLine::kStdio, -1, true,
       false, ""},
      {"DOOR32.SYS", "0\r\n0" + door32, {"zolt.cfg", "/FD"}, kit::CallerLine::kStdio, -1, true,
       false, ""},
      {"DOOR32.SYS", "0\r\n-1" + door32, {"zolt.cfg"}, kit::CallerLine::kStdio, -1, true, false, ""},
      {"DOOR32.SYS", "1\r\n2" + door32, {"zolt.cfg"}, kit::CallerLine::kDevice, -1, true, false, ""},
      {"DOOR32.SYS", "2\r\n7" + door32, {"zolt.cfg", "/CONNECT=127.0.0.1:2323"},
       kit::CallerLine::kConnect, -1, true, false, "127.0.0.1:2323"},
      {"DOOR.SYS", DoorSys("COM0:STDIO"), {"zolt.cfg"}, kit::CallerLine::kStdio, -1, true, false, ""},
      {"DOOR.SYS", DoorSys("com0:socket9"), {"zolt.cfg"}, kit::CallerLine::kSocket, 9, true, false,
       ""},
      {"DOOR.SYS", DoorSys("COM0:SOCKET9"), {"zolt.cfg", "/FD"}, kit::CallerLine::kStdio, -1, true,
       false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop.substr(0, 12) + " " + c.args.back());
    PlacedStart start(c.drop_name, c.drop, c.args);
    DoorHarness& g = start.g;
    // On failure, the error report is printed beside the assertion.
    EXPECT_EQ(start.code, -1) << start.here.Read("TSLINK.ERR");
    EXPECT_EQ(start.placed, std::vector<kit::CallerLine>{c.where});
    EXPECT_EQ(g.door.line.where, c.where);
    // The descriptor means something only when the caller sits on a socket.
    if (c.where == kit::CallerLine::kSocket) {
      EXPECT_EQ(g.door.line.socket, c.socket);
    }
    EXPECT_EQ(g.door.line.telnet, c.telnet);
    EXPECT_EQ(g.door.line.utf8, c.utf8);
    EXPECT_EQ(g.door.line.connect_to, c.connect_to);
    EXPECT_FALSE(g.door.s.LocalMode);
    // Every line but the serial device goes through FOSSIL.
    EXPECT_EQ(g.door.s.UseFossil, c.where != kit::CallerLine::kDevice);
    EXPECT_EQ(g.port.opens, 1);
    EXPECT_EQ(core::Upper(g.door.s.UserName), "JOHN SMITH");
  }
}

// A drop file whose line cannot be the caller's ends start-up before any
// byte is read or written, saying why on the error report.
TEST_F(StartDoorTest, ALineThatCannotBeTheCallersEndsStartUp) {
  // Each drop file names a line that cannot hold the caller: a descriptor that is missing, not a
  // number or -1, a comm type that is absent or unknown, port 0 for a serial line, or SOCKET with
  // no number or a negative one. Each ends with 0, places no one, opens nothing and sends nothing.
  struct Case {
    const char* drop_name;
    std::string drop;
    const char* why;
  } cases[] = {
      {"DOOR32.SYS", "2\r\n-1\r\n0\r\nBBS\r\n1\r\nJo\r\n", "names no socket descriptor"},
      {"door32.sys", "2\nfive\n", "names no socket descriptor"},
      {"DOOR32.SYS", "2\n", "names no socket descriptor"},
      {"DOOR32.SYS", "", "is no comm type"},
      {"DOOR32.SYS", "7\r\n3\r\n", "is no comm type"},
      {"DOOR32.SYS", "1\r\n0\r\n", "names no serial port"},
      {"DOOR.SYS", DoorSys("COM0:SOCKET"), "names no socket number"},
      {"DOOR.SYS", DoorSys("COM0:SOCKET-3"), "names no socket number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop.substr(0, 12));
    PlacedStart start(c.drop_name, c.drop, {"zolt.cfg"});
    DoorHarness& g = start.g;
    EXPECT_EQ(start.code, 0);
    EXPECT_TRUE(start.placed.empty());
    EXPECT_EQ(g.port.opens, 0);
    EXPECT_EQ(g.port.sent, "");
    const std::string log = start.here.Read("TSLINK.ERR");
    EXPECT_NE(log.find(c.why), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR #  68  in Line 10 "), std::string::npos) << log;
  }
}

TEST_F(StartDoorTest, MissingFossilDriverEndsTheSession) {
  Config(dir.File("DOOR.SYS"));
  dir.Write("DOOR.SYS", DoorSys());
  // The fake port's FOSSIL check answers 0, so start-up reports no driver and ends with 0.
  h.port.fossil_answer = 0;
  EXPECT_EQ(h.Start({"zolt.cfg", "/FD"}), 0);
  EXPECT_NE(h.console.screen().RowText(10).find("Fossil driver not initialized!"), std::string::npos);
}

TEST_F(StartDoorTest, UserinfoReadsTheDoorSysBesideItFirst) {
  Config(dir.File("userinfo.dat"));
  EXPECT_EQ(h.Start({"zolt.cfg"}), 0);  // no DOOR.SYS beside it
  EXPECT_NE(dir.Read("TSLINK.ERR").find("ERROR #  53  in Line 30 "), std::string::npos);

}

TEST_F(StartDoorTest, MissingDropFile) {
  // The message stands on a cleared screen, the BBS's bottom rows gone too.
  h.console.PutCells(25, 1, "BBS status", kit::Attribute(kit::kBlack, kit::kLightGrey));
  bool shown = false;
  std::string row25;
  // The screen is captured on the first tick that shows the message at column 20 of row 19 (find
  // returns the zero-based 19). Later ticks do nothing, so the picture is taken while the message
  // is still on screen.
  h.sys.on_tick = [&] {
    const kit::ScreenModel& screen = h.console.screen();
    if (shown || screen.RowText(19).find("Error reading System File!!") != 19) return;
    shown = true;
    row25 = Trimmed(screen.RowText(25));
    EXPECT_EQ(screen.Cell(19, 20).attribute, kit::Attribute(kit::kLightRed, kit::kBlack));
  };
  Config(dir.File("door.sys"));
  EXPECT_EQ(h.Start({"zolt.cfg"}), 0);
  EXPECT_NE(dir.Read("TSLINK.ERR").find("ERROR #  53  in Line 30 "), std::string::npos);
  EXPECT_TRUE(shown);
  EXPECT_EQ(row25, "");
}

}  // namespace

namespace {

// Each failure that ends start-up is told once, naming the file with its full
// path and the system's reason; the error report that follows adds no second
// line.
TEST(StartupFailureLine, EachFailureIsToldOnceWithItsFileAndReason) {
  // tell_sysop collects every line told during start-up; each case expects exactly one. {dir} in
  // the expected text is replaced by the case's directory, once.
  struct Case {
    const char* name;
    std::function<void(TempDir&)> setup;
    std::vector<std::string> args;
    std::string told;  // {dir}: the directory of the case
  } cases[] = {
      {"a directory for a drop file",
       [](TempDir& t) {
         // A directory where the drop file should be, so reading it fails with the system's
         // reason.
         std::filesystem::create_directory(t.File("DOOR.SYS"));
         t.Write("zolt.cfg", t.File("DOOR.SYS") + "\r\nBBS\r\nSam\r\nSysop\r\n");
       },
       {"zolt.cfg"}, "cannot read the drop file {dir}/DOOR.SYS: Is a directory"},
      {"a directory for a configuration file",
       [](TempDir& t) { std::filesystem::create_directory(t.File("cfg")); }, {"cfg"},
       "cannot read the configuration file {dir}/cfg: Is a directory"},
      {"PCBOARD.SYS without PCBOARD.DAT",
       [](TempDir& t) {
         t.Write("PCBOARD.SYS", testing_support::Fixture("pcboardsys_full.sys"));
         t.Write("zolt.cfg", "PCBOARD.SYS\r\nBBS\r\nSam\r\nSysop\r\n");
       },
       {"zolt.cfg"}, "cannot read PCBOARD.DAT {dir}/PCBOARD.DAT: No such file or directory"},
      {"a cut-off PCBOARD.SYS",
       [](TempDir& t) {
         // The first 100 bytes of a full record, too short to be read as one.
         t.Write("PCBOARD.SYS", testing_support::Fixture("pcboardsys_full.sys").substr(0, 100));
         t.Write("zolt.cfg", "PCBOARD.SYS\r\nBBS\r\nSam\r\nSysop\r\n");
       },
       {"zolt.cfg"}, "the drop file {dir}/PCBOARD.SYS: shorter than a PCBOARD.SYS record"},
      {"a GTUSER.BBS of one word",
       [](TempDir& t) {
         t.Write("gtuser.bbs", "JOHN\r\n");
         t.Write("zolt.cfg", "GTUSER.BBS\r\nBBS\r\nSam\r\nSysop\r\n");
       },
       {"zolt.cfg"}, "the drop file {dir}/gtuser.bbs: line 1 has too few words for GTUSER.BBS"},
      {"a DOOR32.SYS socket of no number",
       [](TempDir& t) {
         t.Write("DOOR32.SYS", "2\r\nfive\r\n");
         t.Write("zolt.cfg", "DOOR32.SYS\r\nBBS\r\nSam\r\nSysop\r\n");
       },
       {"zolt.cfg"}, "DOOR32.SYS line 2 names no socket descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir here;
    c.setup(here);
    DoorHarness g;
    std::vector<std::string> told;
    g.door.tell_sysop = [&told](const std::string& line) { told.push_back(line); };
    EXPECT_EQ(g.Start(c.args), 0);
    std::string expected = c.told;
    if (const size_t at = expected.find("{dir}"); at != std::string::npos)
      expected.replace(at, 5, here.path());
    EXPECT_EQ(told, std::vector<std::string>{expected});
  }
}

}  // namespace

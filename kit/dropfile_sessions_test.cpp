// Whole door sessions started from each BBS's drop file: StartDoor reads it,
// the session runs on the fake clock, CloseDoor hands the BBS its file back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/text.h"
#include "dropfiles/dropfiles.h"
#include "kit/door.h"
#include "kit/dropfile_io.h"
#include "kit/errors.h"
#include "kit/session_end.h"
#include "tests/support/door_harness.h"
#include "tests/support/fixtures.h"

namespace dropfiles {
namespace {

using testing_support::DoorHarness;
using testing_support::TempDir;
using Lines = std::vector<std::string>;

// The caller logged on at 21:04; the door starts at 21:10.
const core::DateTime kStart{1993, 12, 24, 21, 10, 0, 0};

using testing_support::Fixture;

// The fixture's lines with some replaced, as a writer puts them: CR LF.
std::string Changed(const std::string& fixture, const std::map<size_t, std::string>& lines) {
  // Splits with no stripping and a limit of 100 lines, so each fixture line keeps its blanks. The
  // map's keys count from 1, and at() throws for key 0 or for a line the fixture lacks, so a bad
  // case fails loudly instead of growing the file.
  Lines all = SplitDropLines(Fixture(fixture), 100, false);
  for (const auto& [n, text] : lines) all.at(n - 1) = text;
  std::string out;
  // Every line, the last one included, ends in CR LF. A fixture stored with LF alone, such as
  // tribbs_lf.sys, therefore matches only a writer that puts CR LF back.
  for (const std::string& line : all) out += line + "\r\n";
  return out;
}

// Low byte first, and only the low 16 bits of v count: 50 gives the bytes 0x32, 0x00 and 300 gives
// 0x2C, 0x01.
std::string Int16Bytes(int v) {
  return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}

std::string Patched(std::string bytes, const std::map<size_t, std::string>& at) {
  // Each patch overwrites as many bytes as it holds, starting at its offset. A patch that fits
  // leaves the size alone, which the byte-for-byte file comparisons need.
  for (const auto& [offset, b] : at) bytes.replace(offset, b.size(), b);
  return bytes;
}

std::string DosPath(const std::string& path) {
  // Builds the path as a DOS sysop writes it, with a drive letter, upper case and backslashes:
  // /tmp/b/main/users becomes C:\TMP\B\MAIN\USERS. The door must map it back to the lower-case
  // names on disk.
  std::string out = "C:" + core::Upper(path);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

ino_t Inode(const std::string& path) {
  // The struct is zeroed and the result of stat is ignored, so a missing file gives inode 0. The
  // hang-up test compares inodes to show the users file was rewritten in place, not replaced by a
  // new file.
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

// A temporary BBS directory (the current directory while it lives) and a door.
struct Bbs {
  TempDir dir;
  DoorHarness h;
  // Members are built in declaration order, so the harness exists before d binds to its door.
  kit::Door& d = h.door;

  // The fake clock starts at 21:10, so ten minutes of play close the door at 21:20, the time the
  // users file and caller log record.
  Bbs() { h.sys.SetStart(kStart); }

  void Config(const std::string& drop_name, const std::string& more = "") {
    // The drop file's path is the configuration's first line, followed by three fixed lines.
    // Anything in more comes after those, as GTUSER.BBS needs for its port and node.
    dir.Write("zolt.cfg", dir.File(drop_name) + "\r\nThe Pie Shop\r\nSam\r\nSysop\r\n" + more);
  }

  // The PCBoard set: PCBOARD.DAT naming the users file and the caller log the
  // way a DOS sysop wrote them, upper case, in a directory of lower-case names.
  void PcboardFiles(size_t dat_lines = 125) {
    std::filesystem::create_directory(dir.File("main"));
    dir.Write("main/users", Fixture("pcbusers_three.dat"));
    Lines dat = SplitDropLines(Fixture("pcboarddat_full.dat"), 200, false);
    dat[28] = DosPath(dir.File("main/users"));
    dat[29] = DosPath(dir.File("main/caller"));
    // The default of 125 lines passes; 118 lines gives the short-file failure below.
    dat.resize(dat_lines);
    std::string text;
    for (const std::string& line : dat) text += line + "\r\n";
    dir.Write("pcboard.dat", text);
  }

  bool Reported(int code, int location) {
    return dir.Read("TSLINK.ERR")
               .find("ERROR # " + core::NumberText(code) + "  in Line" + core::NumberText(location) +
                     " ") != std::string::npos;
  }

  // Ten minutes in the door, then the end.
  int PlayTenMinutesAndClose(const char* flag) {
    // Returns the exit code from Run. In these tests it is 0 for flag N, 62 for G with the PCBoard
    // files, and 1 for G with USERINFO.DAT.
    return h.Run([&] {
      h.sys.Advance(10 * 60 * 1000);
      kit::CloseDoor(d, flag);
    });
  }
};

// One drop-file kind run end to end. setup writes its files and configuration; user and
// minutes_left are what start-up must read; check_after compares the files the BBS gets back.
struct KindCase {
  const char* name;
  core::DropFileKind kind;
  std::function<void(Bbs&)> setup;
  std::string user;
  int16_t minutes_left;
  std::function<void(Bbs&)> check_after;  // after ten minutes and CloseDoor("N")
};

TEST(SessionTest, EveryKindReadsTheCallerAndHandsTheBbsItsFileBack) {
  // Each expected 50 below is the 60 minutes left less the ten played. Each 16 is the minutes from
  // the 21:04 logon to the 21:20 close. USERINFO.DAT's 35 is 45 less ten.
  const KindCase cases[] = {
      {"PCBOARD.SYS", core::DropFileKind::kPcboardSys,
       [](Bbs& t) {
         t.PcboardFiles();
         t.dir.Write("pcboard.sys", Fixture("pcboardsys_full.sys"));
         t.Config("PCBOARD.SYS");
       },
       "MARY ANN JONES", 60,
       [](Bbs& t) {
         // After a close with flag N, PCBOARD.SYS comes back with only the two 16-bit values 16
         // and 50 changed, and the users file comes back unchanged.
         EXPECT_EQ(t.dir.Read("pcboard.sys"),
                   Patched(Fixture("pcboardsys_full.sys"),
                           {{54, Int16Bytes(16)}, {109, Int16Bytes(50)}}));
         EXPECT_EQ(t.dir.Read("main/users"), Fixture("pcbusers_three.dat"));
       }},
      // The companions are named by replacing USERS.SYS at the end of the
      // path, so a node prefix carries over to them.
      {"USERS.SYS", core::DropFileKind::kUsersSys,
       [](Bbs& t) {
         t.PcboardFiles();
         std::filesystem::rename(t.dir.File("pcboard.dat"), t.dir.File("n2pcboard.dat"));
         t.dir.Write("n2PCBOARD.SYS", Fixture("pcboardsys_full.sys"));
         t.dir.Write("n2users.sys", Fixture("userssys_v1500.sys"));
         t.Config("N2USERS.SYS");
       },
       "MARY ANN JONES", 60,
       [](Bbs& t) {
         EXPECT_EQ(t.dir.Read("n2PCBOARD.SYS"),
                   Patched(Fixture("pcboardsys_full.sys"),
                           {{54, Int16Bytes(16)}, {109, Int16Bytes(50)}}));
         // USERS.SYS gets one byte changed at offset 39 and the close time 21:20 at offset 134.
         EXPECT_EQ(t.dir.Read("n2users.sys"),
                   Patched(Fixture("userssys_v1500.sys"), {{39, "\x01"}, {134, "21:20 "}}));
         EXPECT_EQ(t.dir.Read("main/users"), Fixture("pcbusers_three.dat"));
       }},
      {"DOOR.SYS", core::DropFileKind::kDoorSys,
       [](Bbs& t) {
         t.dir.Write("DOOR.SYS", Fixture("doorsys_full.sys"));
         t.Config("DOOR.SYS");
       },
       "MARY ANN JONES", 60,
       [](Bbs& t) {
         EXPECT_EQ(t.dir.Read("DOOR.SYS"), Changed("doorsys_full.sys", {{19, "50"}}));
       }},
      {"CALLINFO.BBS", core::DropFileKind::kCallinfo,
       [](Bbs& t) {
         t.dir.Write("callinfo.bbs", Fixture("callinfo_full.bbs"));
         t.Config("CALLINFO.BBS");
       },
       "MARY ANN JONES", 60,
       [](Bbs& t) {
         EXPECT_EQ(t.dir.Read("callinfo.bbs"),
                   Changed("callinfo_full.bbs", {{5, "50"}, {9, "16"}}));
       }},
      {"CHAIN.TXT", core::DropFileKind::kChain,
       [](Bbs& t) {
         t.dir.Write("CHAIN.TXT", Fixture("chain_full.txt"));
         t.Config("CHAIN.TXT");
       },
       "Mary Ann Jones", 60,
       [](Bbs& t) { EXPECT_EQ(t.dir.Read("CHAIN.TXT"), Fixture("chain_full.txt")); }},
      {"DORINFO1.DEF", core::DropFileKind::kDorinfo,
       [](Bbs& t) {
         t.dir.Write("dorinfo1.def", Fixture("dorinfo_full.def"));
         t.Config("DORINFO1.DEF");
       },
       "MARY JONES", 60,
       [](Bbs& t) {
         EXPECT_EQ(t.dir.Read("dorinfo1.def"), Changed("dorinfo_full.def", {{12, " 50"}}));
       }},
      {"SFDOORS.DAT", core::DropFileKind::kSfdoors,
       [](Bbs& t) {
         t.dir.Write("SFDOORS.DAT", Fixture("sfdoors_full.dat"));
         t.Config("SFDOORS.DAT");
       },
       "MARY ANN JONES", 60,
       [](Bbs& t) {
         EXPECT_EQ(t.dir.Read("SFDOORS.DAT"), Changed("sfdoors_full.dat", {{7, "50"}}));
       }},
      // The DOOR.SYS read first is named the same way: N2USERINFO.DAT with N2DOOR.SYS.
      {"USERINFO.DAT", core::DropFileKind::kUserinfo,
       [](Bbs& t) {
         t.dir.Write("n2door.sys", Fixture("doorsys_full.sys"));
         t.dir.Write("N2USERINFO.DAT", Fixture("userinfo_full.dat"));
         t.Config("N2USERINFO.DAT");
       },
       "MARY A JONES", 45,
       [](Bbs& t) {
         EXPECT_EQ(t.dir.Read("N2USERINFO.DAT"), Changed("userinfo_full.dat", {{8, "35"}}));
         // Only USERINFO.DAT is written back. The N2DOOR.SYS read beside it is found as n2door.sys
         // by a case-blind lookup, and it stays as it was.
         EXPECT_EQ(t.dir.Read("n2door.sys"), Fixture("doorsys_full.sys"));
       }},
      {"GTUSER.BBS", core::DropFileKind::kGtuser,
       [](Bbs& t) {
         t.dir.Write("GTUSER.BBS", Fixture("gtuser_full.bbs"));
         // GTUSER.BBS names no port or node, so the two lines after the configuration's four give
         // port 2 and node 3. The 60 - 6 counts the six minutes from the 21:04 logon to the 21:10
         // start.
         t.Config("GTUSER.BBS", "2\r\n3\r\n");
       },
       "MARY JONES", 60 - 6,
       [](Bbs& t) { EXPECT_EQ(t.dir.Read("GTUSER.BBS"), Fixture("gtuser_full.bbs")); }},
      {"TRIBBS.SYS", core::DropFileKind::kTribbs,
       [](Bbs& t) {
         t.dir.Write("tribbs.sys", Fixture("tribbs_lf.sys"));
         t.Config("TRIBBS.SYS");
       },
       "MARY ANN JONES", 60,
       [](Bbs& t) {
         EXPECT_EQ(t.dir.Read("tribbs.sys"), Changed("tribbs_lf.sys", {{7, "50"}}));
       }},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bbs t;
    c.setup(t);
    // Start returns -1 when start-up goes through, against 0 in the failure cases below.
    // TSLINK.ERR is printed to explain a failure.
    ASSERT_EQ(t.h.Start({"zolt.cfg"}), -1) << t.dir.Read("TSLINK.ERR");
    const core::Session& s = t.d.s;
    EXPECT_EQ(s.DropFileKind, c.kind);
    EXPECT_EQ(s.UserName, c.user);
    EXPECT_EQ(s.MinutesLeftNow, c.minutes_left);
    // Every kind must arrive at port 2 and open the port exactly once. For GTUSER.BBS the port
    // comes from the configuration rather than the drop file.
    EXPECT_EQ(s.ComPort, 2);
    EXPECT_FALSE(s.LocalMode);
    EXPECT_EQ(t.h.port.opens, 1);
    EXPECT_TRUE(s.AnsiGraphics || s.AnsiDetected);

    EXPECT_EQ(t.PlayTenMinutesAndClose("N"), 0);
    EXPECT_EQ(t.d.s.MinutesLeftNow, c.minutes_left - 10);
    EXPECT_FALSE(t.dir.Exists("TSLINK.ERR")) << t.dir.Read("TSLINK.ERR");
    c.check_after(t);
  }
}

TEST(SessionTest, PcboardHangUpLeavesTheFlagsAndLogsTheCallOff) {
  Bbs b;
  TempDir& dir = b.dir;
  DoorHarness& h = b.h;
  kit::Door& d = b.d;
  b.PcboardFiles();
  dir.Write("pcboard.sys", Fixture("pcboardsys_full.sys"));
  // An earlier caller's entry, cut short: the next line goes at offset 128.
  dir.Write("main/caller3", std::string(130, 'x'));
  b.Config("PCBOARD.SYS");
  ASSERT_EQ(h.Start({"zolt.cfg"}), -1);
  // Taken after start-up, so the comparison after the close shows the users file was rewritten in
  // place.
  const ino_t users_inode = Inode(dir.File("main/users"));
  d.s.UserCity = "SHELBYVILLE";
  d.s.PageBell = false;

  // Flag G gives exit code 62 here. PCBOARD.SYS is left as 128 bytes: nine bytes of text and 119
  // blanks.
  EXPECT_EQ(b.PlayTenMinutesAndClose("G"), 62);
  EXPECT_EQ(dir.Read("pcboard.sys"), "-1 0 0 0 " + std::string(119, ' '));

  // The caller's record is rewritten where it lies; the others stay.
  const std::string users = dir.Read("main/users");
  EXPECT_EQ(Inode(dir.File("main/users")), users_inode);
  // Three 400-byte records. The caller's record is the second, bytes 400 to 799, and only it may
  // differ.
  ASSERT_EQ(users.size(), 1200u);
  const std::string before = Fixture("pcbusers_three.dat");
  EXPECT_EQ(users.substr(0, 400), before.substr(0, 400));
  EXPECT_EQ(users.substr(800), before.substr(800));
  // The city field starts 25 bytes into the record and is 24 wide: the 11 letters of SHELBYVILLE
  // plus 13 blanks.
  EXPECT_EQ(users.substr(400 + 25, 24), "SHELBYVILLE" + std::string(13, ' '));

  const std::string log = dir.Read("main/caller3");
  // Four 64-byte entries start at offset 128, so the last two of the 130 stray bytes are
  // overwritten.
  ASSERT_EQ(log.size(), 128u + 4 * 64);
  EXPECT_EQ(log.substr(0, 128), std::string(128, 'x'));
  EXPECT_EQ(log.substr(128, 64), "      Logged off from (ZOLT)" + std::string(34, ' ') + "\r\n");
  EXPECT_EQ(log.substr(128 + 64, 22), "      Minutes Used: 16");
  // The (3) is the node, the same 3 that names the file caller3.
  EXPECT_EQ(log.substr(128 + 128, 48), "12-24-93 (21:20) (3) MARY ANN JONES Off Normally");
  // The last entry is 62 asterisks plus CR LF, filling its 64 bytes.
  EXPECT_EQ(log.substr(128 + 192), std::string(62, '*') + "\r\n");
}

TEST(SessionTest, CallerLogWithoutAPathIsNamedByTheNodeAlone) {
  Bbs b;
  b.PcboardFiles();
  Lines dat = SplitDropLines(b.dir.Read("pcboard.dat"), 200, false);
  // With an empty caller-log path, the node number alone names the log. It lands in the current
  // directory, which is the temporary one.
  dat[29] = "";
  std::string text;
  for (const std::string& line : dat) text += line + "\r\n";
  b.dir.Write("pcboard.dat", text);
  b.dir.Write("pcboard.sys", Fixture("pcboardsys_full.sys"));
  b.Config("PCBOARD.SYS");
  ASSERT_EQ(b.h.Start({"zolt.cfg"}), -1);
  EXPECT_EQ(b.PlayTenMinutesAndClose("G"), 62);
  EXPECT_EQ(b.dir.Read("3").size(), 4u * 64);  // node 3, in the current directory
}

TEST(SessionTest, UsersSysHangUpWritesTheDayAndTheMinutes) {
  Bbs b;
  TempDir& dir = b.dir;
  DoorHarness& h = b.h;
  kit::Door& d = b.d;
  b.PcboardFiles();
  dir.Write("pcboard.sys", Fixture("pcboardsys_full.sys"));
  dir.Write("USERS.SYS", Fixture("userssys_v1500.sys"));
  // A lower-case name in the configuration against an upper-case file on disk: both the format and
  // the file are found regardless of case.
  b.Config("users.sys");
  ASSERT_EQ(h.Start({"zolt.cfg"}), -1);
  EXPECT_EQ(d.s.UserAlias, "PIEQUEEN");
  EXPECT_EQ(d.s.UserCity, "SPRINGFIELD, IL");
  EXPECT_EQ(d.s.LastCallDate, "12-24-93");  // from the users file
  // The value at offset 220 comes out as 35 + 2 + 16. The 2 is this adjustment and the 16 is 21:04
  // to 21:20.
  d.s.TimeAdjust = 2;

  EXPECT_EQ(b.PlayTenMinutesAndClose("G"), 62);
  const std::string users_sys = dir.Read("USERS.SYS");
  EXPECT_EQ(users_sys.substr(132, 2), Int16Bytes(34326));
  EXPECT_EQ(users_sys.substr(220, 2), Int16Bytes(35 + 2 + 16));
  // With USERS.SYS the first nine bytes read -1 0-1 0, unlike the -1 0 0 0 of the PCBOARD.SYS
  // hang-up.
  EXPECT_EQ(dir.Read("pcboard.sys").substr(0, 9), "-1 0-1 0 ");
  // A new caller log takes the name as PCBOARD.DAT spells it.
  EXPECT_EQ(dir.Read("main/CALLER3").size(), 4u * 64);
}

TEST(SessionTest, PcboardFailuresEndTheDoorAsTheBbsExpects) {
  const struct {
    const char* name;
    std::function<void(Bbs&)> setup;
    int code;  // 0: no error report
    int location;
    std::string screen;  // shown on the local screen, when the report is not
  } cases[] = {
      {"PCBOARD.SYS missing", [](Bbs& t) { t.Config("PCBOARD.SYS"); }, 53, 50, ""},
      {"PCBOARD.SYS short",
       [](Bbs& t) {
         // Cut to 127 bytes, one short of the 128 the door writes back after a hang-up.
         t.dir.Write("PCBOARD.SYS", Fixture("pcboardsys_full.sys").substr(0, 127));
         t.Config("PCBOARD.SYS");
       },
       62, 50, ""},
      {"no connect speed",
       [](Bbs& t) {
         // Blanking five bytes at offset 18 still ends start-up with 0, but without a report or a
         // message.
         t.dir.Write("PCBOARD.SYS", Patched(Fixture("pcboardsys_full.sys"), {{18, "     "}}));
         t.Config("PCBOARD.SYS");
       },
       0, 0, ""},
      {"PCBOARD.DAT missing",
       [](Bbs& t) {
         t.dir.Write("PCBOARD.SYS", Fixture("pcboardsys_full.sys"));
         t.Config("PCBOARD.SYS");
       },
       53, 141, ""},
      {"PCBOARD.DAT of 118 lines",
       [](Bbs& t) {
         // 118 lines, seven fewer than the helper's default, fail with 62 at location 141.
         t.PcboardFiles(118);
         t.dir.Write("PCBOARD.SYS", Fixture("pcboardsys_full.sys"));
         t.Config("PCBOARD.SYS");
       },
       62, 141, ""},
      {"record 0",
       [](Bbs& t) {
         t.PcboardFiles();
         // Offset 23 is patched to 0 here and to 4 in the next case. The users file holds three
         // records, so 4 is one past the last; both give 63 at location 142.
         t.dir.Write("PCBOARD.SYS", Patched(Fixture("pcboardsys_full.sys"), {{23, Int16Bytes(0)}}));
         t.Config("PCBOARD.SYS");
       },
       63, 142, ""},
      {"record past the users file",
       [](Bbs& t) {
         t.PcboardFiles();
         t.dir.Write("PCBOARD.SYS", Patched(Fixture("pcboardsys_full.sys"), {{23, Int16Bytes(4)}}));
         t.Config("PCBOARD.SYS");
       },
       63, 142, ""},
      {"USERS.SYS without PCBOARD.SYS",
       [](Bbs& t) {
         // Without a PCBOARD.SYS beside it, or with one of only 100 bytes, the failure shows only
         // on the local screen and writes no TSLINK.ERR.
         t.dir.Write("USERS.SYS", Fixture("userssys_v1500.sys"));
         t.Config("USERS.SYS");
       },
       0, 0, "Error reading PCBOARD.SYS"},
      {"USERS.SYS beside a short PCBOARD.SYS",
       [](Bbs& t) {
         t.dir.Write("USERS.SYS", Fixture("userssys_v1500.sys"));
         t.dir.Write("PCBOARD.SYS", std::string(100, ' '));
         t.Config("USERS.SYS");
       },
       0, 0, "Error reading PCBOARD.SYS"},
      {"USERS.SYS missing",
       [](Bbs& t) {
         t.PcboardFiles();
         t.dir.Write("PCBOARD.SYS", Fixture("pcboardsys_full.sys"));
         t.Config("USERS.SYS");
       },
       53, 143, ""},
      {"USERS.SYS of version 1500 cut at 258 bytes",
       [](Bbs& t) {
         t.PcboardFiles();
         t.dir.Write("PCBOARD.SYS", Fixture("pcboardsys_full.sys"));
         t.dir.Write("USERS.SYS", Fixture("userssys_v1500.sys").substr(0, 258));
         t.Config("USERS.SYS");
       },
       62, 143, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bbs t;
    c.setup(t);
    // Each failure ends start-up with 0 and never opens the port, whether or not it writes
    // TSLINK.ERR.
    EXPECT_EQ(t.h.Start({"zolt.cfg"}), 0);
    EXPECT_EQ(t.h.port.opens, 0);
    if (c.code != 0)
      EXPECT_TRUE(t.Reported(c.code, c.location)) << t.dir.Read("TSLINK.ERR");
    else
      EXPECT_FALSE(t.dir.Exists("TSLINK.ERR"));
    // An empty screen text means nothing is looked for, so shown starts true. Otherwise any of
    // rows 1 to 25 may hold the text.
    bool shown = c.screen.empty();
    for (int row = 1; row <= 25; ++row)
      shown = shown || t.h.console.screen().RowText(row).find(c.screen) != std::string::npos;
    EXPECT_TRUE(shown) << c.screen;
  }
}

TEST(SessionTest, ByteFieldsThatDoNotFitAreReportedBeforeAnythingIsWritten) {
  Bbs b;
  TempDir& dir = b.dir;
  DoorHarness& h = b.h;
  kit::Door& d = b.d;
  b.PcboardFiles();
  dir.Write("pcboard.sys", Fixture("pcboardsys_full.sys"));
  b.Config("PCBOARD.SYS");
  ASSERT_EQ(h.Start({"zolt.cfg"}), -1);
  // The close reports kErrOverflow at the users-file location, leaves both files as they were
  // read, and still exits 0.
  d.s.SecurityLevel = 256;  // the sysop raised it past what the record holds
  EXPECT_EQ(b.PlayTenMinutesAndClose("N"), 0);
  EXPECT_TRUE(b.Reported(kit::kErrOverflow, kit::kLocWriteUsersFile));
  EXPECT_EQ(dir.Read("pcboard.sys"), Fixture("pcboardsys_full.sys"));
  EXPECT_EQ(dir.Read("main/users"), Fixture("pcbusers_three.dat"));
}

TEST(SessionTest, SysopFlagFromPcboardDatAndPcbdatFromTheEnvironment) {
  Bbs b;
  TempDir& dir = b.dir;
  DoorHarness& h = b.h;
  kit::Door& d = b.d;
  b.PcboardFiles();
  std::filesystem::create_directory(dir.File("conf"));
  Lines dat = SplitDropLines(dir.Read("pcboard.dat"), 200, false);
  dat[77] = "-1";
  std::string text;
  for (const std::string& line : dat) text += line + "\r\n";
  dir.Write("conf/pcbdat.cfg", text);
  std::filesystem::remove(dir.File("pcboard.dat"));
  h.sys.env["PCBDAT"] = DosPath(dir.File("conf/pcbdat.cfg"));
  dir.Write("PCBOARD.SYS", Fixture("pcboardsys_full.sys"));
  b.Config("PCBOARD.SYS");
  ASSERT_EQ(h.Start({"zolt.cfg"}), -1) << dir.Read("TSLINK.ERR");
  EXPECT_EQ(d.s.SysopFlagChar, "X");
  EXPECT_EQ(d.s.UserCity, "SPRINGFIELD, IL");
}

TEST(SessionTest, UserinfoHangUpTellsTheBbsTheCallerWasLoggedOff) {
  Bbs b;
  TempDir& dir = b.dir;
  DoorHarness& h = b.h;
  kit::Door& d = b.d;
  dir.Write("DOOR.SYS", Fixture("doorsys_full.sys"));
  dir.Write("USERINFO.DAT", Fixture("userinfo_full.dat"));
  b.Config("USERINFO.DAT");
  ASSERT_EQ(h.Start({"zolt.cfg"}), -1);
  EXPECT_EQ(d.s.UserCity, "SPRINGFIELD, IL");  // from the DOOR.SYS beside it
  EXPECT_EQ(b.PlayTenMinutesAndClose("G"), 1);
  EXPECT_EQ(dir.Read("USERINFO.DAT"), Changed("userinfo_full.dat", {{8, "35"}, {16, "Y"}}));
}

// Speeds of 0 say "local"; the caller is then on stdio, and the zeros go back.
TEST(SessionTest, TribbsLocalSpeedsGoBackAsZeros) {
  Bbs b;
  TempDir& dir = b.dir;
  DoorHarness& h = b.h;
  kit::Door& d = b.d;
  Lines lines = SplitDropLines(Fixture("tribbs_lf.sys"), 18, false);
  lines[12] = lines[13] = "0";
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  dir.Write("TRIBBS.SYS", text);
  b.Config("TRIBBS.SYS");
  ASSERT_EQ(h.Start({"zolt.cfg"}), -1);
  EXPECT_FALSE(d.s.LocalMode);
  EXPECT_TRUE(d.s.UseFossil);
  EXPECT_EQ(h.port.opens, 1);
  EXPECT_EQ(b.PlayTenMinutesAndClose("N"), 0);
  lines[6] = "50";
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(dir.Read("TRIBBS.SYS"), expected);
}

TEST(SessionTest, GtuserWithTooFewBlanksEndsInTheErrorReport) {
  Bbs b;
  TempDir& dir = b.dir;
  DoorHarness& h = b.h;
  // The config has no port or node lines, so ReadGtuser falls back to 1 for both. The parse then
  // fails on this line.
  dir.Write("GTUSER.BBS", "A MARY JONES 17 38400 ANSI 12-15-93 60\r\n");
  b.Config("GTUSER.BBS");
  EXPECT_EQ(h.Start({"zolt.cfg"}), 0);
  EXPECT_TRUE(b.Reported(kit::kErrIllegalFunctionCall, kit::kLocReadGtuser)) << dir.Read("TSLINK.ERR");
}

TEST(SessionTest, WriteFailureOfALineFormatIsReported) {
  Bbs b;
  TempDir& dir = b.dir;
  DoorHarness& h = b.h;
  kit::Door& d = b.d;
  dir.Write("SFDOORS.DAT", Fixture("sfdoors_full.dat"));
  b.Config("SFDOORS.DAT");
  ASSERT_EQ(h.Start({"zolt.cfg"}), -1);
  // Moving the path into a missing directory after start-up makes the write at close fail with
  // ENOENT. The report carries that errno through ErrorCodeFromErrno, and the exit code stays 0.
  d.s.DropFilePath = dir.File("gone/SFDOORS.DAT");
  EXPECT_EQ(b.PlayTenMinutesAndClose("N"), 0);
  EXPECT_TRUE(b.Reported(kit::ErrorCodeFromErrno(ENOENT), kit::kLocWriteSfdoors));
}

}  // namespace
}  // namespace dropfiles

// The drop-file steps that run inside a door session: reading through the kit
// (with its error report) and writing back to the file that was read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "dropfiles/dropfiles.h"
#include "kit/door.h"
#include "kit/dropfile_io.h"
#include "kit/errors.h"
#include "kit/null_console.h"

namespace dropfiles {
namespace {

namespace fs = std::filesystem;

// DOOR.SYS as the door's table of formats reads and writes it.
void ReadDoorSys(kit::Door& d) { kit::DropFileFormatOf(core::DropFileKind::kDoorSys)->read(d); }
// Writes through the same table entry ReadDoorSys reads through.
void WriteDoorSys(kit::Door& d) { kit::DropFileFormatOf(core::DropFileKind::kDoorSys)->write(d); }

// Fake time passes only through Sleep, WaitForInput and WaitForHangUp, each of which adds its
// whole wait to elapsed_ms. Now builds a clock from a fixed start plus the elapsed seconds, so a
// test can measure the kit's pauses without waiting for real.
class FakePlatform : public kit::Platform {
 public:
  core::DateTime Now() override {
    core::DateTime t{1993, 12, 24, 14, 7, 0, 0};
    const long s = elapsed_ms / 1000;
    t.second = static_cast<int>(s % 60);
    t.minute += static_cast<int>(s / 60);
    return t;
  }
  void Sleep(int ms) override { elapsed_ms += ms; }
  // Random is always 0 and every environment variable reads as empty.
  uint32_t Random() override { return 0; }
  void Seed(uint32_t) override {}
  void WaitForInput(std::initializer_list<int>, int max_ms) override { elapsed_ms += max_ms; }
  // Charges the full wait and never reports a hang-up.
  bool WaitForHangUp(int, int max_ms) override {
    elapsed_ms += max_ms;
    return false;
  }
  bool TerminateRequested() override { return false; }
  std::string GetEnv(const std::string&) override { return ""; }

  long elapsed_ms = 0;
};

// A port that is never open and never sees a carrier loss, so nothing goes to a caller.
class FakePort : public line::Port {
 public:
  int16_t SerialOpen(int16_t, int16_t, bool) override { return 0; }
  void SerialClose() override {}
  bool IsOpen() const override { return false; }
  void PurgeInput() override {}
  bool DataAvailable() override { return false; }
  int ReceiveChar() override { return 0; }
  void SendString(std::string_view) override {}
  bool NoCarrier() override { return false; }
  void SetDtr(bool) override {}
  bool CarrierLossRaised() const override { return false; }
  int InputFd() const override { return -1; }
};

// Records what was done to the local screen, in order.
class RecordingConsole : public kit::NullConsole {
 public:
  // Each call is kept as text with its arguments, so tests can compare the exact order.
  void Write(std::string_view text) override { calls.push_back("Write " + std::string(text)); }
  void MoveCursor(int row, int col) override {
    calls.push_back("MoveCursor " + std::to_string(row) + " " + std::to_string(col));
  }
  void SetColour(int fg, int bg) override {
    calls.push_back("SetColour " + std::to_string(fg) + " " + std::to_string(bg));
  }
  void ClearRows(int first, int last) override {
    calls.push_back("ClearRows " + std::to_string(first) + " " + std::to_string(last));
  }
  void Beep() override { calls.push_back("Beep"); }

  std::vector<std::string> calls;
};

// Runs in a directory of its own: the error report appends to TSLINK.ERR in
// the current directory.
class DoorSysIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX to make a new directory; the current directory then moves into
    // it so TSLINK.ERR lands there.
    std::string templ = (fs::temp_directory_path() / "zolt_doorio_XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ + "/";
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Returns to the old directory before removing the test's own.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the file's bytes whole; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string Fixture(const std::string& name) {
    // ZOLT_SOURCE_DIR is a macro defined outside this file that names the tree holding the
    // fixtures.
    return Slurp(std::string(ZOLT_SOURCE_DIR) + "/dropfiles/testdata/" + name);
  }
  void Put(const std::string& name, const std::string& contents) {
    std::ofstream(dir_ + name, std::ios::binary) << contents;
  }
  // The error report's line in TSLINK.ERR names the code and the location.
  bool ReportedError(int code, int location) {
    // Matches "ERROR #", the code, "in Line", the location and a trailing space, so location 2
    // would not match a line for 20.
    const std::regex line("ERROR # +" + std::to_string(code) + " +in Line +" +
                          std::to_string(location) + " ");
    return std::regex_search(Slurp(dir_ + "TSLINK.ERR"), line);
  }

  FakePlatform platform_;
  RecordingConsole console_;
  FakePort port_;
  kit::Door d_{platform_, console_, port_};
  std::string dir_;
  fs::path old_cwd_;
};

TEST_F(DoorSysIoTest, ReadsTheFileWhateverItsCaseAndWritesTheSameFileBack) {
  // The long form as written, and as packages write it with lines 33 and 34
  // blank: both come back with all 52 lines.
  const std::string full = Fixture("doorsys_full.sys");
  std::vector<std::string> lines = SplitDropLines(full, 52, false);
  lines[32].clear();
  lines[33].clear();
  std::string blank;
  for (const std::string& line : lines) blank += line + "\r\n";
  // Each form is stored as door.sys while DropFilePath names DOOR.SYS. The read must find the file
  // despite the case, and the write must go back to door.sys without making DOOR.SYS.
  for (const std::string& original : {full, blank}) {
    Put("door.sys", original);
    d_.s.DropFilePath = dir_ + "DOOR.SYS";
    d_.carried = {};

    ReadDoorSys(d_);
    EXPECT_EQ(d_.s.DropFileKind, core::DropFileKind::kDoorSys);
    EXPECT_EQ(d_.s.UserName, "MARY ANN JONES");
    EXPECT_EQ(d_.s.MinutesLeft, 60);

    // Only this changes, so the written file differs from the original just in the line after
    // 3600: the 12 bytes "\r\n3600\r\n60\r\n" become "...50...".
    d_.s.MinutesLeftNow = 50;
    WriteDoorSys(d_);
    std::string expected = original;
    const size_t at = expected.find("\r\n3600\r\n60\r\n");
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, 12, "\r\n3600\r\n50\r\n");
    EXPECT_EQ(Slurp(dir_ + "door.sys"), expected);
    EXPECT_FALSE(fs::exists(dir_ + "DOOR.SYS"));
    // A good read and write put nothing on the sysop's screen.
    EXPECT_TRUE(console_.calls.empty());
  }
}

TEST_F(DoorSysIoTest, ReadsTheLinesTheFileHoldsUpToTheLimit) {
  Put("DORINFO1.DEF", "  BBS  \r\nSYS\r\n");
  d_.s.DropFilePath = dir_ + "DORINFO1.DEF";
  // With fewer lines than the limit, only those are returned, with their spaces kept; a limit of 3
  // stops a 4-line file after its third line.
  std::vector<std::string> lines = kit::ReadDropLines(d_, core::DropFileKind::kDorinfo, 13, false, 40);
  EXPECT_EQ(d_.s.DropFileKind, core::DropFileKind::kDorinfo);
  EXPECT_EQ(lines, (std::vector<std::string>{"  BBS  ", "SYS"}));
  Put("DORINFO1.DEF", "1\r\n2\r\n3\r\n4\r\n");
  lines = kit::ReadDropLines(d_, core::DropFileKind::kDorinfo, 3, false, 40);
  EXPECT_EQ(lines, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(DoorSysIoTest, MissingFileIsReportedAndEndsTheDoor) {
  // A directory whose name differs from DOOR.SYS only in case must also fail the read.
  fs::create_directory(dir_ + "door.sys");  // a directory is no drop file either
  // The paths are an absent file, the directory, and an empty path; each must end the door with
  // DoorExit.
  for (const std::string& path : {dir_ + "CALLINFO.BBS", dir_ + "DOOR.SYS", std::string()}) {
    SCOPED_TRACE(path);
    console_.calls.clear();
    platform_.elapsed_ms = 0;
    fs::remove(dir_ + "TSLINK.ERR");
    d_.s.DropFilePath = path;
    EXPECT_THROW(kit::ReadDropLines(d_, core::DropFileKind::kCallinfo, 36, true, 20), kit::DoorExit);
    EXPECT_EQ(d_.s.DropFileKind, core::DropFileKind::kCallinfo);
    // The error screen: rows 1 to 25 cleared, a beep, light red (12) on black, and the message at
    // row 19, column 20.
    const std::vector<std::string> first = {"ClearRows 1 25", "Beep", "SetColour 12 0",
                                            "MoveCursor 19 20",
                                            "Write Error reading System File!!"};
    ASSERT_GE(console_.calls.size(), first.size());
    EXPECT_EQ(std::vector<std::string>(console_.calls.begin(), console_.calls.begin() + 5), first);
    // At least 3900 ms of fake time must have passed.
    EXPECT_GE(platform_.elapsed_ms, 3900);  // the 4-second pause
    // File-not-found is reported with 20, the location passed to ReadDropLines.
    EXPECT_TRUE(ReportedError(kit::kErrFileNotFound, 20));
  }
}

TEST_F(DoorSysIoTest, ReadErrorIsReportedWithItsCode) {
  // Reading this process's memory at offset 0 fails after a good open.
  const int probe = open("/proc/self/mem", O_RDONLY);
  if (probe < 0) GTEST_SKIP() << "no /proc/self/mem";
  char c;
  const bool fails = read(probe, &c, 1) < 0;
  const int err = errno;
  close(probe);
  if (!fails) GTEST_SKIP() << "/proc/self/mem readable at 0";

  d_.s.DropFilePath = "/proc/self/mem";
  EXPECT_THROW(ReadDoorSys(d_), kit::DoorExit);
  EXPECT_TRUE(ReportedError(kit::ErrorCodeFromErrno(err), kit::kLocReadDoorSys));
  // A read failure after a good open is reported without the "Error reading System File!!" screen
  // that a missing file gets.
  EXPECT_EQ(
      std::count(console_.calls.begin(), console_.calls.end(), "Write Error reading System File!!"),
      0);
}

TEST_F(DoorSysIoTest, WriteFailureIsReported) {
  // The directory "gone" does not exist, so the write fails with ENOENT.
  d_.s.DropFilePath = dir_ + "gone/DOOR.SYS";
  EXPECT_THROW(WriteDoorSys(d_), kit::DoorExit);
  EXPECT_TRUE(ReportedError(kit::ErrorCodeFromErrno(ENOENT), kit::kLocWriteDoorSys));
}

}  // namespace
}  // namespace dropfiles

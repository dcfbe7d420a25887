/*
 * Builds an in-process door session for tests. The constructor routes every byte the port sends
 * into the caller's terminal emulator and fills the fixed text fields of the session record.
 * RemoteAnsiCaller or LocalSession then sets the caller's fields, taking times from the fake
 * clock. Run and Start turn the door's kit::DoorExit into a return code. TempDir makes a mkdtemp
 * directory the current one for its lifetime.
 */
#include "kit/session_start.h"
#include "tests/support/door_harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

DoorHarness::DoorHarness(bool gathered) : gathered_(gathered) {
  port.on_send = [this](std::string_view bytes) { caller.Feed(bytes); };
  door.s.CrLf = "\r\n";
  door.s.EscChar = "\x1b";
  door.s.SpaceChar = " ";
  door.s.BackspaceChar = "\b";
  door.s.CursorRow = door.s.CursorCol = 1;
  door.s.DoorName = "ZOLT";
  door.s.DoorVersion = " 1.3";
}

void DoorHarness::RemoteAnsiCaller() {
  core::Session& s = door.s;
  s.UserName = "JOHN SMITH";
  s.FirstName = "JOHN";
  s.BbsName = "The Pie Shop";
  s.ConnectSpeed = s.PortSpeed = "19200";
  s.ComPort = 1;
  s.NodeNumber = 1;
  s.LocalMode = false;
  s.ScreenDisplay = true;
  s.AnsiDetected = s.AnsiGraphics = true;
  s.MinutesLeft = 60;
  s.MinutesLeftNow = 60;
  s.DropFileKind = core::DropFileKind::kChain;  // nothing to write back unless a test says so
  const core::DateTime now = sys.Now();
  // Minutes since midnight by the fake clock, so 14:05 gives 845; logon and start are the same
  // moment.
  s.StartMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  s.LogonMinute = s.StartMinute;
  s.LastKeySecond = core::SecondsSinceMidnight(now);
  port.SerialOpen(1, 0, true);
  door.carrier_event_armed = true;
}

void DoorHarness::LocalSession() {
  core::Session& s = door.s;
  s.UserName = s.FirstName = "SysOp";
  s.BbsName = "Local";
  s.ConnectSpeed = s.PortSpeed = "LOCAL";
  s.LocalMode = true;
  s.ScreenDisplay = true;
  s.AnsiDetected = s.AnsiGraphics = true;
  s.MinutesLeft = s.MinutesLeftNow = 999;
  const core::DateTime now = sys.Now();
  s.StartMinute = s.LogonMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  door.command_line = "CFG LOCAL";
}

// A DoorExit thrown anywhere in the body returns its code, and a normal return gives -1, so a test
// can tell the two apart. Other exceptions pass through.
int DoorHarness::Run(const std::function<void()>& body) {
  try {
    body();
  } catch (const kit::DoorExit& end) {
    return end.code;
  }
  return -1;
}

int DoorHarness::Start(const std::vector<std::string>& args, const std::function<void()>& body) {
  // argv borrows the strings of args, which outlive the call; argv[0] is the program name.
  std::vector<const char*> argv{"zolt"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return Run([&] {
    kit::StartDoor(door, static_cast<int>(argv.size()), argv.data());
    if (body) body();
  });
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zolt-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in pattern in place.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overloads keep the destructor from throwing. The old directory is restored
  // before removal so the process is not left inside a deleted directory.
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& contents) const {
  std::ofstream out(File(name), std::ios::binary);
  out << contents;
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TempDir::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

}  // namespace testing_support

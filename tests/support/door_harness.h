// A whole door session in process: the fake clock and line, the sysop's
// screen as a model, and the caller's screen in a real terminal emulator.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/door.h"
#include "kit/model_console.h"
#include "line/gathering_port.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_port.h"
#include "tests/support/vterm_screen.h"

namespace testing_support {

// The sysop's screen as a model; `seen` false plays a machine without one,
// `inert` true one without even a keyboard (the model is then not to be
// looked at: the door may skip it).
struct HarnessConsole : kit::ModelConsole {
  bool seen = true;
  bool inert = false;
  bool Seen() const override { return seen; }
  bool Inert() const override { return inert; }
};

struct DoorHarness {
  // gathered: the door's output goes through the gathering the real program
  // puts on the caller's line (sent when the door waits), as the real
  // program does; otherwise every send reaches the port at once.
  explicit DoorHarness(bool gathered = false);

  bool gathered_ = false;
  FakePlatform sys;
  FakePort port{sys};
  line::GatheringPort gathering{port};
  HarnessConsole console;
  kit::Door door{sys, console, gathered_ ? static_cast<line::Port&>(gathering) : port};
  VtScreen caller;

  // The record as start-up leaves it for a remote ANSI caller with colour,
  // the port open and the carrier-loss event armed.
  void RemoteAnsiCaller();
  // The record as start-up leaves it for a local session.
  void LocalSession();

  // Runs part of a session; returns the exit code when the door ended, or -1
  // when the body came back.
  int Run(const std::function<void()>& body);
  // Runs StartDoor with these arguments (after the program name), then the body.
  int Start(const std::vector<std::string>& args, const std::function<void()>& body = {});
};

// A fresh temporary directory that is the current directory while it lives.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& contents) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace testing_support

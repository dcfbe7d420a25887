// The door kit's context: one Door holds the session record and the devices
// every kit routine works on. The routines are declared by concern beside it:
//   kit/display.h       screen output: text with colour markers, clearing, big letters
//   kit/markers.h       the colour markers' rendering, pure (text and flags in, bytes out)
//   kit/input.h         prompted input, time limits, the Enter pause
//   kit/line_editor.h   the line editor of prompted input, pure (a key in, what to do out)
//   kit/status.h        the sysop's status lines and keys, chat, shell, screen store
//   kit/file_display.h  paged screen files
//   kit/session_start.h StartDoor: command line, configuration, drop file, line
//   kit/session_end.h   CloseDoor, carrier loss, exit codes
//   kit/errors.h        the error report and TSLINK.ERR
//   kit/caller_line.h   sending to the caller, the carrier event, Delay, the terminal probe
//   kit/dropfile_io.h   the drop-file formats as the door reads and writes them
//   kit/program.h       the program's wiring of clock, line and console
// Every routine that "never returns" ends the program by throwing DoorExit,
// so the stack unwinds and every device gives back its terminal modes.
//
// Naming: the kit's routines and the session's fields keep the names the
// door's documentation gives them (PascalCase: ShowText, MinutesLeft); what
// only this code base has is in snake_case (carrier_event_armed).
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/session.h"
#include "dropfiles/carried.h"
#include "kit/console.h"
#include "kit/platform.h"
#include "line/port.h"

namespace kit {

using core::Session;

// Thrown to end the program with an exit code; caught only by main (and tests).
struct DoorExit {
  int code = 0;
};

// The 16 PC colours.
enum Colour : int {
  kBlack = 0, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGrey,
  kDarkGrey, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta,
  kYellow, kBrightWhite
};

// Where StartDoor found the caller: the sysop at this terminal (LOCAL on the
// command line), on the door's stdin/stdout, on a serial device, on a socket
// the BBS handed the door, or on a connection the door made back to the BBS.
enum class CallerLine { kLocal, kStdio, kDevice, kSocket, kConnect };

// The caller's line as start-up chose it.
struct LineChoice {
  CallerLine where = CallerLine::kDevice;
  int socket = -1;         // kSocket: the descriptor the BBS left open
  std::string connect_to;  // kConnect: "host:port" of the BBS's server
  bool telnet = true;      // kSocket: the caller speaks telnet (/RAW: the BBS decodes it)
  // /RAW or /TELNET on the command line: the sysop's word on the socket
  // beats what the drop file suggests.
  bool telnet_given = false;
  bool utf8 = false;       // /UTF8: the caller's terminal is UTF-8
};

// The line a drop file names (DOOR32.SYS, DOOR.SYS COM0:STDIO or
// COM0:SOCKETn), for start-up to weigh against the command line.
struct DropLine {
  bool named = false;
  CallerLine where = CallerLine::kDevice;
  int socket = -1;
  std::string problem;  // why the named line cannot be used; empty when it can
  // The BBS relays bytes it has already decoded from telnet (a package known
  // to do so wrote the file): the socket is raw unless the sysop says telnet.
  bool relayed = false;
};

struct Door {
  Door(Platform& platform, LocalConsole& local, line::Port& serial_port)
      : sys(platform), console(local), port(serial_port) {}

  Session s;
  // What the drop file read holds only to be written back: its writer's part.
  dropfiles::Carried carried;
  Platform& sys;
  LocalConsole& console;
  line::Port& port;

  // Prompted input.
  std::string InputLine;
  int32_t KeyCode = 0;
  int16_t NoInputNewline = 0;
  int32_t status_refreshed_second = -1;  // the second of the day of the last 30-second refresh

  // Status lines and sysop controls.
  int16_t StatusHelpShown = 0;
  int16_t ChatActive = 0;

  // Carrier-loss event: armed once the port is open.
  bool carrier_event_armed = false;
  bool closing = false;  // CloseDoor has begun: no second ending

  // Most recent unexpected error of the session; code 0 when none.
  int PendingErrorCode = 0;
  int PendingErrorLocation = 0;

  std::optional<int> exit_code;  // SetExitCode
  std::string command_line;      // the tail as given, for CloseDoor's LOCAL test
  std::unique_ptr<std::ifstream> config_file;  // left open by StartDoor
  LineChoice line;
  DropLine drop_line;
  // One plain line for the sysop (the program's stderr, the BBS's log) for
  // each start-up failure; empty in tests.
  std::function<void(const std::string&)> tell_sysop;
  bool failure_told = false;  // the failure that ends start-up has its line
  bool started = false;       // StartDoor has finished
  // The terminal probe is over, and then the first screen after it has been
  // sent: a line that ends before that is told to the sysop.
  bool probed = false;
  bool opening_screen_out = false;
  // Told once, as soon as StartDoor knows where the caller is (all of it in
  // `line`), so the program can give the sysop's console its place (the
  // terminal is the caller's when the caller is on stdio) and make the
  // caller's line. Empty in tests.
  std::function<void(CallerLine)> caller_placed;
};

}  // namespace kit

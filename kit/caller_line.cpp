// The caller's line as the kit uses it: sending, the carrier-loss event and
// its safe points, the pauses that watch the carrier, and the terminal probe.
#include "kit/caller_line.h"

#include <algorithm>
#include <string>

#include "core/key_path.h"
#include "kit/door.h"
#include "kit/session_end.h"
#include "line/system_port.h"

namespace kit {

namespace {

// 18 ticks of the PC's 18.2-per-second clock per unit, in milliseconds.
int DelayMs(int n) { return n * 18 * 10000 / 182; }

constexpr int kMsPerDay = 86400000;

int MillisecondOfDay(const core::DateTime& t) {
  return ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

int MsSince(Door& d, int start) {
  return (MillisecondOfDay(d.sys.Now()) - start + kMsPerDay) % kMsPerDay;
}

// While the carrier-loss event is armed, a lost line or the BBS's request to
// end runs CarrierLost, as the driver's event would have.
void WatchCarrier(Door& d) {
  if (d.carrier_event_armed && !d.closing && (d.port.NoCarrier() || d.sys.TerminateRequested()))
    CarrierLost(d);
}

}  // namespace

void Delay(Door& d, int n) {
  if (n <= 0) return;
  FlushOutput(d);
  const int length = DelayMs(n);
  if (!d.carrier_event_armed || d.closing) {
    d.sys.Sleep(length);
    return;
  }
  // One sleep, which a hang-up or a signal ends early.
  const int start = MillisecondOfDay(d.sys.Now());
  for (int passed = 0; passed < length; passed = MsSince(d, start)) {
    const bool hungUp = d.sys.WaitForHangUp(d.port.InputFd(), length - passed);
    WatchCarrier(d);
    // The line told of a hang-up the port has not seen yet: look again soon
    // rather than spin on it.
    if (hungUp) d.sys.Sleep(std::min(length - MsSince(d, start), 100));
  }
}

ZOLT_KEY_PATH void SendToCaller(Door& d, std::string_view text) {
  if (!d.port.IsOpen()) return;
  d.port.SendString(text);
  CheckCarrierEvent(d);
}

ZOLT_KEY_PATH void FlushOutput(Door& d) {
  d.port.Flush();
  d.console.Flush();
  CheckCarrierEvent(d);
  // The first screen after the probe has reached the line.
  if (d.probed) d.opening_screen_out = true;
}

void TellLineEndedEarly(Door& d) {
  if (d.opening_screen_out || d.s.LocalMode || !d.tell_sysop || d.sys.TerminateRequested()) return;
  std::string which;
  switch (d.line.where) {
    case CallerLine::kLocal: return;
    case CallerLine::kStdio: which = "stdin/stdout"; break;
    case CallerLine::kDevice: which = line::SystemPort::DevicePath(d.s.ComPort); break;
    case CallerLine::kSocket: which = "socket " + std::to_string(d.line.socket); break;
    case CallerLine::kConnect: which = "the connection to " + d.line.connect_to; break;
  }
  // A line that ends at once is mostly a door entry set up for another kind
  // of line; the BBS's log is where the sysop looks.
  d.tell_sysop("the caller's line (" + which + ") ended before the opening screen was out");
}

ZOLT_KEY_PATH void CheckCarrierEvent(Door& d) {
  if (!d.carrier_event_armed || d.closing) return;
  if (d.port.CarrierLossRaised() || d.sys.TerminateRequested()) CarrierLost(d);
}

namespace {

// What a terminal sent back to the probe: any '[' (the old test of an ANSI
// answer) and whether a whole cursor-position answer, ESC [ row ; col R, is in.
struct ProbeAnswer {
  bool bracket = false;
  bool position = false;
  int state = 0;  // 0: outside, 1: after ESC, 2: inside ESC [

  void Feed(int c) {
    if (c == '[') bracket = true;
    if (c == 27) {
      state = 1;
    } else if (state == 1) {
      state = c == '[' ? 2 : 0;
    } else if (state == 2) {
      if (c == 'R') position = true;
      if (!(c == ';' || (c >= '0' && c <= '9'))) state = 0;
    }
  }
};

// Reads the terminal's answer for up to `ms`, watching the carrier as Delay
// does; ends early once a whole cursor-position answer is in.
void AwaitAnswer(Door& d, int ms, ProbeAnswer& answer) {
  const int start = MillisecondOfDay(d.sys.Now());
  for (;;) {
    while (d.port.DataAvailable()) answer.Feed(d.port.ReceiveChar());
    CheckCarrierEvent(d);
    if (answer.position) return;
    const int passed = MsSince(d, start);
    if (passed >= ms) return;
    // A byte, a hang-up or a signal ends the wait early.
    d.sys.WaitForInput({d.port.InputFd()}, ms - passed);
    WatchCarrier(d);
  }
}

}  // namespace

void DetectTerminal(Door& d) {
  Session& s = d.s;
  if (s.LocalMode) {
    s.AnsiDetected = true;
    return;
  }
  d.port.PurgeInput();
  // Both questions at once. A terminal answers in order, so once the answer
  // to the position request is in, any answer to the RIP query came before
  // it and goes with it; a terminal that answers neither at once gets the
  // same waits as ever.
  // The first second ends early only at a whole position answer; in the two
  // attempts after it any '[' tells of ANSI, as it always has.
  const auto ask = [&d](const std::string& questions, int ms, bool whole) {
    SendToCaller(d, questions);
    FlushOutput(d);
    ProbeAnswer answer;
    AwaitAnswer(d, ms, answer);
    return whole ? answer.position : answer.bracket;
  };
  bool ansi = ask(s.EscChar + "[!" + s.EscChar + "[6n", DelayMs(1), true);
  for (int attempt = 0; attempt < 2 && !ansi; ++attempt) {
    d.port.PurgeInput();
    ansi = ask(s.EscChar + "[6n", DelayMs(2), false);
  }
  if (ansi) {
    s.AnsiDetected = true;
    d.port.PurgeInput();
  }
  d.probed = true;
}

}  // namespace kit

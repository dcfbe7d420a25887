// Prompted input: the door's only way of reading the caller and the sysop's
// keyboard, and the place where the session is kept alive while it waits.
#include <algorithm>
#include <string>

#include "core/key_path.h"
#include "core/text.h"
#include "kit/caller_line.h"
#include "kit/display.h"
#include "kit/door.h"
#include "kit/input.h"
#include "kit/keys.h"
#include "kit/line_editor.h"
#include "kit/session_end.h"
#include "kit/session_start.h"
#include "kit/status.h"

namespace kit {

namespace {

constexpr int32_t kIdleLimitSeconds = 300;
constexpr int kSecondsPerDay = 86400;
// How soon a wait looks again at a sysop's console that dropped output.
constexpr int kBehindConsoleRetryMs = 1000;

// Seconds from `then` to `now` on a clock that restarts at midnight.
int32_t Elapsed(int32_t now, int32_t then) {
  int32_t e = (now - then) % kSecondsPerDay;
  return e < 0 ? e + kSecondsPerDay : e;
}

bool IsRemote(const Door& d) { return !d.s.LocalMode; }

// The idle refresh of the port applies to every session but a local one.
bool PortRefreshes(const Session& s) { return s.ConnectSpeed != "LOCAL" || !s.LocalMode; }
bool InRefreshWindow(int32_t idle) {
  return (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
}

// The 30-second refresh draws only for a sysop who can see it; otherwise it
// matters only for the time left, which can end the session.
bool StatusShown(const Door& d) { return d.s.ScreenDisplay && d.console.Seen(); }

int MinuteOfDay(int32_t second) { return (second % kSecondsPerDay) / 60; }

// The first idle time after `idle` at which CheckTime acts.
int32_t NextIdleCheck(const Session& s, int32_t idle) {
  const int32_t next = idle + 1;
  if (next > kIdleLimitSeconds) return next;
  if (PortRefreshes(s)) {
    if (InRefreshWindow(next)) return next;
    if (next < 50) return 50;
    if (next < 110) return 110;
  }
  return kIdleLimitSeconds + 1;
}

// Seconds from the second `now` to the next second in which one of the
// waiting prompt's checks can act. Every check looks only at whole seconds,
// so waking then, and not every second, leaves every outcome as it was.
int32_t SecondsToNextCheck(const Door& d, int32_t now, int32_t started, int64_t limit) {
  const Session& s = d.s;
  int32_t ahead = kSecondsPerDay;
  const auto due = [&ahead](int64_t seconds) {
    if (seconds < ahead) ahead = static_cast<int32_t>(std::max<int64_t>(seconds, 1));
  };
  if (limit != 0 && limit < kSecondsPerDay) due(limit + 1 - Elapsed(now, started));
  if (s.LastKeySecond < 1 || s.MinutesLeftNow < 2) due(1);
  const int32_t idle = Elapsed(now, s.LastKeySecond);
  due(NextIdleCheck(s, idle) - idle);
  const int32_t toMark = 30 - now % 30;
  if (StatusShown(d)) {
    due(toMark);
  } else {
    for (int32_t mark = toMark; mark < ahead; mark += 30)
      if (MinutesLeftAt(s, MinuteOfDay(now + mark)) < 2) due(mark);
  }
  return ahead;
}

void RefreshPort(Door& d) {
  Session& s = d.s;
  // The pause comes while the line is still open, so a hang-up during it is
  // seen at once; a closed line could not be watched.
  Delay(d, 2);
  d.carrier_event_armed = false;
  d.port.SerialCloseForReopen();
  OpenCallerPort(d);
  if (!d.port.NoCarrier()) {
    d.carrier_event_armed = true;
    s.LocalMode = false;
  } else {
    CarrierLost(d);
  }
}

}  // namespace

int32_t SecondsNow(Door& d) { return core::SecondsSinceMidnight(d.sys.Now()); }

void CheckTime(Door& d, int32_t& lastKey) {
  Session& s = d.s;
  const int32_t now = SecondsNow(d);
  if (lastKey < 1) lastKey = now;
  const int32_t idle = Elapsed(now, lastKey);
  if (idle > kIdleLimitSeconds) {
    NewLines(d, 2);
    const std::string text = "Keyboard timeout after" + core::NumberText(kIdleLimitSeconds / 60) + "." +
                             std::to_string((kIdleLimitSeconds % 60) * 100 / 60) +
                             " minutes . . .";
    ShowText(d, text, {.fg = kLightRed, .beep = 1, .newline = 1, .centre = 1});
    Delay(d, 3);
    CloseDoor(d, "Y");
  }
  if (s.MinutesLeftNow < 2) {
    NewLines(d, 1);
    ShowText(d, "Sorry, but your time has expired!",
             {.fg = kLightRed, .beep = 1, .newline = 1, .centre = 1});
    CloseDoor(d, "Y");
  }
  d.console.MoveCursor(s.CursorRow, s.CursorCol);
  if (InRefreshWindow(idle) && PortRefreshes(s)) RefreshPort(d);
}

ZOLT_KEY_PATH void PromptInput(Door& d, const PromptOptions& o) {
  Session& s = d.s;
  d.console.ShowCursor(true);
  d.InputLine.clear();
  s.LastKeySecond = SecondsNow(d);
  const int32_t started = s.LastKeySecond;
  const int64_t limit = o.timeout < 0 ? -static_cast<int64_t>(o.timeout) : o.timeout;
  // The line sleeps' wake-up goes with the prompt.
  struct LineSleeps {
    Platform& sys;
    ~LineSleeps() { sys.EndLineSleeps(); }
  } lineSleeps{d.sys};
  // d.InputLine follows the editor's line as it changes: the sysop's chat and
  // shell keep it aside and put it back.
  LineEditor editor({.maxLen = o.maxLen, .autoEnter = o.autoEnter, .echo = o.echo == 1,
                      .startCol = s.CursorCol});

  ShowText(d, o.prompt,
           {.fg = o.promptFg, .bg = o.promptBg, .row = o.row, .col = o.col, .codes = 1});

  // The session's checks: the time, the status lines, the carrier, the BBS's
  // request to end, the prompt's own time. Those of the time read whole
  // seconds only: within the second of the last ones they would find the
  // same, unless a sysop's key changed what they look at.
  DateTime t = d.sys.Now();  // read once a pass
  int32_t checkedSecond = -1;
  int32_t nextCheck = 0;  // the second of the day in which one of them can next act
  bool timedOut = false;
  // Returns whether the time's checks ran (they may have drawn something).
  const auto checks = [&](bool sysopKey, bool lineSpoke) {
    const bool timeChecks = core::SecondsSinceMidnight(t) != checkedSecond || sysopKey;
    if (timeChecks) {
      CheckTime(d, s.LastKeySecond);
      const int32_t now = SecondsNow(d);
      if (now % 30 == 0 && d.status_refreshed_second != now) {
        d.status_refreshed_second = now;
        if (StatusShown(d) || MinutesLeftAt(s, MinuteOfDay(now)) < 2) StatusLines(d);
      }
    }

    // A byte just taken from the line tells of the carrier as well as a
    // look at the line would.
    if (IsRemote(d) && (timeChecks || !lineSpoke) && d.port.NoCarrier()) CarrierLost(d);
    // A local game's terminal is its player: one that hung up (a closed
    // window, a dropped ssh connection) logs off as the sysop's key does.
    if (s.LocalMode && d.console.TerminalGone()) CloseDoor(d, "Y");
    if (d.sys.TerminateRequested()) {
      if (d.carrier_event_armed) CarrierLost(d);
      CloseDoor(d, "N");
    }

    if (timeChecks) {
      t = d.sys.Now();
      checkedSecond = core::SecondsSinceMidnight(t);
      timedOut = limit != 0 && Elapsed(checkedSecond, started) > limit;
      nextCheck = (checkedSecond + SecondsToNextCheck(d, checkedSecond, started, limit)) %
                  kSecondsPerDay;
    }
    return timeChecks;
  };

  // With nobody at the console, its keyboard is never asked and a typed
  // character the editor only keeps is echoed the shortest way.
  const bool inertConsole = d.console.Inert();

  // A pass takes the keys first and then makes its checks: a key that woke
  // the wait is echoed at once, the checks made just before the wait still
  // standing for it.
  checks(false, false);
  // Keys of a run that the line echoed while it slept (see below), still to
  // be taken, and the second the line read the last of them.
  int echoedAhead = 0;
  int32_t echoedAheadSecond = 0;
  for (;;) {
    int received = 0;
    // The common key, a caller's character that the editor only keeps,
    // leaves as its echo before anything else is done: the caller waits
    // for it, and the line's wake-up of the echo costs least while it is
    // still busy with the key.
    bool plainKey = false;
    bool aheadKey = false;
    if (IsRemote(d)) {
      received = d.port.ReceiveChar();
      if (inertConsole && !(s.UseFossil && received == '*') &&
          editor.TypePlain(received, {s.CursorRow, s.CursorCol})) {
        if (echoedAhead > 0) {
          --echoedAhead;
          TypedCharShown(d);  // the line sent its echo as it read it
          aheadKey = true;
        } else {
          ShowTypedChar(d, static_cast<char>(received), o.echoFg, o.echoBg);
          d.port.Flush();  // the console has nothing to flush
        }
        plainKey = true;
      }
      CheckCarrierEvent(d);
      if (s.UseFossil && received == '*') received = 0;
      if (received != 0) d.KeyCode = received;
    }
    const std::optional<std::string> key =
        inertConsole ? std::nullopt : d.console.ReadKey();
    const bool localKey = key.has_value() && !key->empty();
    const int localChar = localKey && (*key)[0] != '\0' ? static_cast<unsigned char>((*key)[0]) : 0;
    // Another pass at once only for what waits where the wait cannot see it:
    // in the port's buffer, or the console's next key. Anything still on the
    // line ends the wait at once.
    const bool activity = localKey || (IsRemote(d) && d.port.Buffered());
    t = d.sys.Now();

    bool echoed = true;
    if (plainKey) {
      s.LastKeySecond = aheadKey ? echoedAheadSecond : core::SecondsSinceMidnight(t);
      d.InputLine = editor.Line();
    } else {
      const EditStep step =
          editor.Key(KeyOfPass(localChar, received), {s.CursorRow, s.CursorCol});
      if (step.typed) s.LastKeySecond = core::SecondsSinceMidnight(t);
      if (step.erase) {
        // Both copies follow the caller's cursor, whether or not the sysop
        // is watching, so the next echo lands where the caller expects it.
        s.CursorRow = static_cast<int16_t>(step.erase->row);
        s.CursorCol = static_cast<int16_t>(step.erase->col);
        if (s.ScreenDisplay) {
          d.console.MoveCursor(step.erase->row, step.erase->col);
          d.console.Write(" ");
        }
        if (IsRemote(d)) SendToCaller(d, s.BackspaceChar + s.SpaceChar + s.BackspaceChar);
        d.InputLine = editor.Line();
        d.console.MoveCursor(s.CursorRow, s.CursorCol);
        d.console.ShowCursor(true);
      }
      if (step.unwrap) {
        d.InputLine = editor.Line();
        ShowText(d, std::string_view(),
                 {.fg = kBrightWhite, .row = step.unwrap->row, .col = step.unwrap->col});
      }
      if (step.bell) ShowText(d, std::string_view(), {.fg = kBrightWhite, .beep = 1});
      if (!step.echo.empty()) ShowText(d, step.echo, {.fg = o.echoFg, .bg = o.echoBg});
      d.InputLine = editor.Line();
      if (step.wrap) {
        const EditStep::Wrap& wrap = *step.wrap;
        ShowText(d, std::string(wrap.word.size(), ' '),
                 {.fg = o.echoFg, .bg = o.echoBg, .row = wrap.from.row, .col = wrap.from.col,
                  .newline = 1});
        ShowText(d, wrap.word, {.fg = o.echoFg, .bg = o.echoBg});
      }
      if (step.done) break;
      // An echo leaves at once: the caller waits for it. (An answer's end is
      // sent with the screen that follows it.)
      echoed = step.typed || step.erase || step.unwrap;
      if (echoed) FlushOutput(d);
    }

    if (localKey) {
      s.LastKeySecond = core::SecondsSinceMidnight(t);
      d.KeyCode = KeyCodeOf(*key);
      if (d.ChatActive == 1 && d.KeyCode == 27) {
        d.InputLine = s.EscChar;
        return;
      }
      HandleSysopKey(d, d.KeyCode);
    }

    const bool checked = checks(localKey, received != 0);

    if (timedOut) {
      d.InputLine = "-1";
      return;
    }

    if (!activity) {
      // Nothing arrived: sleep until input comes or a check has something to
      // do, so an idle door costs nothing. After an echo's flush only the
      // checks or a sysop's key can have drawn anything.
      if (!echoed || checked || localKey) FlushOutput(d);
      // Read again: a slow caller can hold up the echo's flush (a plain
      // key's was before the clock was read).
      if (!checked && !plainKey) t = d.sys.Now();
      const int32_t second = core::SecondsSinceMidnight(t);
      // The second may have turned meanwhile: then the checks are due at once.
      int ms = second == checkedSecond ? Elapsed(nextCheck, second) * 1000 - t.millisecond : 0;
      const bool behind = !inertConsole && d.console.Behind();
      if (behind) ms = std::min(ms, kBehindConsoleRetryMs);
      ms = std::max(ms, 1);
      // With only the caller's line to watch, the wait is a read of it.
      bool slept = false;
      if (IsRemote(d) && (inertConsole || (d.console.InputFd() < 0 && !behind)) &&
          d.sys.BeginLineSleep(ms)) {
        // The echoes of a run of common keys: each leaves the moment the line
        // reads a key it covers, and the line sleeps on. The keys are then
        // taken as ever, their echoes already sent, and their time the time
        // the line read the last of them.
        line::Port::Reflex reflex;
        RunEchoes reflexEchoes;
        line::Port::Reflex* echoAhead = nullptr;
        int low = 0, high = 0;
        const int run = inertConsole && echoedAhead == 0
                            ? editor.PlainRun({s.CursorRow, s.CursorCol}, low, high,
                                              line::Port::Reflex::kMost)
                            : 0;
        if (run > 0) {
          TypedCharEchoes(d, run, o.echoFg, o.echoBg, reflexEchoes, reflex);
          reflex.low = static_cast<unsigned char>(low);
          reflex.high = static_cast<unsigned char>(high);
          reflex.except = s.UseFossil ? '*' : -1;
          echoAhead = &reflex;
        }
        slept = d.port.Await(echoAhead);
        d.sys.EndLineSleep();
        if (echoAhead != nullptr && reflex.sent > 0) {
          echoedAhead = reflex.sent;
          echoedAheadSecond = core::SecondsSinceMidnight(d.sys.TimeAt(reflex.read_ns));
        }
      }
      if (!slept)
        d.sys.WaitForInput({IsRemote(d) ? d.port.InputFd() : -1, d.console.InputFd()}, ms);
    }
  }

  if (d.NoInputNewline == 1)
    d.NoInputNewline = 0;
  else
    NewLines(d, 1);
  d.InputLine = editor.Answer();
}

void PressEnter(Door& d) {
  Session& s = d.s;
  if (s.CursorRow == 23) NewLines(d, 1);
  const bool ansi = s.AnsiDetected;
  const int16_t row = s.CursorRow, col = s.CursorCol;
  if (ansi) {
    ClearToEol(d, 23, 1, kBlack);
    ShowText(d, " Press (%}ENTER}) to Continue ",
             {.fg = kLightRed, .row = 23, .col = 1, .centre = 1, .codes = 1});
  } else {
    if (s.CursorRow < 23) NewLines(d, 1);
    ShowText(d, std::string(27, ' ') + " Press (ENTER) to Continue ", {.fg = kBrightWhite});
  }
  WaitForPageKey(d, ansi, row, col);
}

void WaitForPageKey(Door& d, bool ansi, int row, int col) {
  d.NoInputNewline = 1;
  PromptInput(d, {.maxLen = 1, .echoFg = kLightGreen, .autoEnter = 1, .promptFg = kLightCyan});
  if (ansi) {
    ClearToEol(d, 23, 1, kBlack);
    d.s.CursorRow = static_cast<int16_t>(row);
    d.s.CursorCol = static_cast<int16_t>(col);
  }
}

}  // namespace kit

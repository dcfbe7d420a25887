// The caller's line as the kit uses it: sending, the carrier-loss event and
// its safe points, the pauses that watch the carrier, and the terminal probe.
#include "kit/caller_line.h"

#include <string>

#include "kit/door.h"
#include "kit/session_end.h"

namespace kit {

void Delay(Door& d, int n) {
  if (n <= 0) return;
  // 18 ticks of the PC's 18.2-per-second clock per unit. The carrier is
  // watched meanwhile, as the driver's event would have interrupted the wait.
  int remaining = n * 18 * 10000 / 182;
  if (!d.carrier_event_armed || d.closing) {
    d.sys.Sleep(remaining);
    return;
  }
  while (remaining > 0) {
    const int slice = remaining < 250 ? remaining : 250;
    d.sys.Sleep(slice);
    remaining -= slice;
    if (d.carrier_event_armed && !d.closing && (d.port.NoCarrier() || d.sys.TerminateRequested()))
      CarrierLost(d);
  }
}

void SendToCaller(Door& d, std::string_view text) {
  if (!d.port.IsOpen()) return;
  d.port.SendString(text);
  CheckCarrierEvent(d);
}

void CheckCarrierEvent(Door& d) {
  if (!d.carrier_event_armed || d.closing) return;
  if (d.port.CarrierLossRaised() || d.sys.TerminateRequested()) CarrierLost(d);
}

void DetectTerminal(Door& d) {
  Session& s = d.s;
  if (s.LocalMode) {
    s.AnsiDetected = true;
    return;
  }
  d.port.PurgeInput();
  SendToCaller(d, s.EscChar + "[!");
  Delay(d, 1);
  while (d.port.DataAvailable()) d.port.ReceiveChar();
  CheckCarrierEvent(d);
  for (int attempt = 0; attempt < 2; ++attempt) {
    d.port.PurgeInput();
    SendToCaller(d, s.EscChar + "[6n");
    Delay(d, 2);
    while (d.port.DataAvailable()) {
      if (d.port.ReceiveChar() == '[') {
        s.AnsiDetected = true;
        d.port.PurgeInput();
        return;
      }
    }
    CheckCarrierEvent(d);
  }
}

}  // namespace kit

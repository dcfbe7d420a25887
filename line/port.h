// The caller's line: the operations the kit needs from the serial-port
// driver it was written for. Every kind of line implements them: stdio and
// serial devices (SystemPort: the "FOSSIL driver" is the connection the BBS
// hands the door on stdin/stdout, "the UART" the serial device of COM n
// driven with termios), sockets (SocketPort), and the layers over any of
// them (TelnetPort, Utf8Port).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace line {

// Answer of the FOSSIL driver's initialisation when it is present.
inline constexpr int16_t kFossilPresent = 6484;

class Port {
 public:
  virtual ~Port() = default;
  // SerialOpen(port, status, 0, 0, 0, 0, 3, useFossil). With use_fossil the
  // result is the driver's answer (kFossilPresent when usable); otherwise
  // status is the interrupt line, kept only, and the result is 0.
  virtual int16_t SerialOpen(int16_t port, int16_t status, bool use_fossil) = 0;
  virtual void SerialClose() = 0;
  // Closes the port to open it again within the session (the idle refresh).
  // A port may keep the line's modes meanwhile, so nothing the caller types
  // in between is echoed or held by the line in the BBS's own modes.
  virtual void SerialCloseForReopen() { SerialClose(); }
  virtual bool IsOpen() const = 0;
  virtual void PurgeInput() = 0;
  virtual bool DataAvailable() = 0;
  // The next received character; 0 when none waits.
  virtual int ReceiveChar() = 0;
  // True when bytes already taken from the line wait in the port, so that
  // ReceiveChar gives one without reading the line again. A layer over the
  // port takes those and stops, rather than read the line until it is empty.
  virtual bool Buffered() const { return false; }
  // An echo sent by the port itself the moment Await reads a byte it covers:
  // `text` with that byte put at `at`. The byte is then received as ever; the
  // port only saves the echo the way back up the layers and down again.
  struct Reflex {
    std::string_view text;
    std::size_t at = 0;
    unsigned char low = 0;   // the bytes covered: low to high,
    unsigned char high = 0;  // but for `except` (-1: none)
    int except = -1;
    bool sent = false;  // set when the echo went out
    bool Covers(unsigned char c) const { return c >= low && c <= high && c != except; }
  };

  // Sleeps in one read of the line until a byte comes (it then waits in the
  // port), the line ends, or a signal interrupts the read. False at once when
  // this port cannot sleep so; the kit then waits on InputFd() instead.
  // With a reflex, a covered byte's echo leaves at once; a port that cannot
  // be sure the byte and the echo pass it unchanged leaves the reflex unsent.
  virtual bool Await(Reflex* /*reflex*/) { return false; }
  // Sends every byte; stops early when the carrier is gone.
  virtual void SendString(std::string_view text) = 0;
  // Sends what a port that gathers its output holds (see GatheringPort);
  // nothing for the others, which send at once.
  virtual void Flush() {}
  // Non-zero when the carrier is off; 0 when the port was never opened.
  virtual bool NoCarrier() = 0;
  virtual void SetDtr(bool on) = 0;
  // Set when DataAvailable, ReceiveChar or SendString found the carrier gone;
  // the kit turns it into its carrier-loss event at the next safe point.
  virtual bool CarrierLossRaised() const = 0;
  // Descriptor to wait on for received data; -1 when there is none.
  virtual int InputFd() const = 0;
};

// Sends the reflex's echo for `byte` through `port` when the reflex covers it.
inline void SendReflex(Port& port, Port::Reflex& reflex, unsigned char byte) {
  char echo[64];
  if (!reflex.Covers(byte) || reflex.text.size() > sizeof echo || reflex.at >= reflex.text.size())
    return;
  reflex.text.copy(echo, reflex.text.size());
  echo[reflex.at] = static_cast<char>(byte);
  port.SendString(std::string_view(echo, reflex.text.size()));
  reflex.sent = true;
}

}  // namespace line

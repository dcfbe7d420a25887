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
  // The echoes the port sends itself, the moment Await reads bytes they
  // cover: a run of up to `count` keys, the i-th key read echoed as the
  // i-th echo with that key put in it. The bytes are then received as ever;
  // the port only saves each echo the way back up the layers and down again.
  // It sleeps on in the line after each echo until the run is done, a byte
  // not covered comes, or a signal ends the sleep.
  struct Reflex {
    static constexpr int kMost = 32;
    // What the port reads at every key first, together.
    char* text = nullptr;  // the echoes back to back; the port puts each key in
    int count = 0;
    int sent = 0;            // echoes that went out, for the first keys received
    unsigned char low = 0;   // the bytes covered: low to high,
    unsigned char high = 0;  // but for `except` (-1: none)
    int except = -1;
    int64_t read_ns = 0;  // when the last of them was read (the wall clock)
    // Echo i is text[key[i - 1].end (0 for the first), key[i].end), key i
    // going at key[i].at.
    struct Key {
      uint16_t end = 0;
      uint16_t at = 0;
    } key[kMost];
    bool Covers(unsigned char c) const { return c >= low && c <= high && c != except; }
    // All the echoes, for a layer to check that they pass it unchanged.
    std::string_view Text() const {
      return count > 0 ? std::string_view(text, key[count - 1].end) : std::string_view();
    }
  };

  // Sleeps in one read of the line until a byte comes (it then waits in the
  // port), the line ends, or a signal interrupts the read. False at once when
  // this port cannot sleep so; the kit then waits on InputFd() instead.
  // With a reflex, the covered bytes' echoes leave as they are read and the
  // sleep goes on through the run; a port that cannot be sure the bytes and
  // the echoes pass it unchanged leaves the reflex unsent.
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

// Sends the reflex's next echo with `byte` in it through `send`, when the
// reflex covers the byte and has an echo left; whether it did.
template <typename Send>
inline bool SendReflex(Port::Reflex& reflex, unsigned char byte, Send send) {
  if (reflex.sent >= reflex.count || !reflex.Covers(byte)) return false;
  const Port::Reflex::Key& key = reflex.key[reflex.sent];
  const std::size_t begin = reflex.sent > 0 ? reflex.key[reflex.sent - 1].end : 0;
  reflex.text[key.at] = static_cast<char>(byte);
  send(std::string_view(reflex.text + begin, key.end - begin));
  ++reflex.sent;
  return true;
}

inline bool SendReflex(Port& port, Port::Reflex& reflex, unsigned char byte) {
  return SendReflex(reflex, byte, [&port](std::string_view echo) { port.SendString(echo); });
}

}  // namespace line

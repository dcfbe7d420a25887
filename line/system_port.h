// The serial port on Linux.
//
// FOSSIL mode ("/FD"): the caller's connection is what the BBS handed the
// door as stdin (read) and stdout (write): a pseudo-terminal, a socket or
// pipes. A terminal there is switched to raw mode while the port is open.
// The carrier is lost on end of file, a hang-up or error on either
// descriptor, or a failed write. SetDtr does nothing: there is no modem line
// to drop, and the BBS hangs up the connection when the door has ended.
//
// UART mode: COM n is the device named by $ZOLT_COM<n> (when set and not
// empty), else /dev/ttyS<n-1>. It is put in raw mode with the speed, data
// bits and parity the BBS set, RTS/CTS and XON/XOFF flow control, and CLOCAL
// off so a hang-up is seen. The carrier is DCD where the device has modem
// lines; on a pseudo-terminal it is the other side still being open.
// Closing never drops DTR (HUPCL stays off, also after the modes are given
// back): the BBS keeps the caller after the door ends, and the idle refresh
// closes and reopens the port mid-call. A door that means to hang up does it
// with SetDtr(false).
//
// Each byte costs about one read and one write. Where the BBS's descriptor
// would block, the port reads and writes through a non-blocking open of its
// own (a reopened terminal or pipe; a socket is used with MSG_DONTWAIT), so
// the flags of stdin/stdout stay as the BBS set them; when neither works it
// polls before each read and write. A write that cannot progress waits in
// slices, watching for a hang-up, the door's ending and the stall bound (see
// send_watch.h); a send given up is a lost carrier. NoCarrier answers from what
// reads and writes learnt and looks at the line itself at most twice a
// second (always on its first call after an open); a hang-up also ends the
// next read, and wakes a wait on InputFd().
//
// DataAvailable takes in up to a buffer's worth at once, so its callers
// drain it (while DataAvailable: ReceiveChar) before waiting on InputFd().
// ReceiveChar alone takes one byte at a time: its 0 for a NUL byte looks
// like "nothing", after which the kit waits on InputFd(), which only sees
// what is still in the kernel.
//
// A failed open leaves the port closed (IsOpen() false) and counts as a lost
// carrier: NoCarrier() is true, and DataAvailable, ReceiveChar and
// SendString raise the carrier loss. A port never opened reports a carrier.
// Bytes pass through untouched both ways.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/key_path.h"
#include "line/carrier_check.h"
#include "line/port.h"
#include "line/receive_buffer.h"
#include "line/send_watch.h"

namespace line {

class SystemPort final : public Port {
 public:
  SystemPort() = default;
  ~SystemPort() override;
  SystemPort(const SystemPort&) = delete;
  SystemPort& operator=(const SystemPort&) = delete;

  int16_t SerialOpen(int16_t port, int16_t status, bool use_fossil) override;
  void SerialClose() override;
  void SerialCloseForReopen() override;
  ZOLT_KEY_PATH bool IsOpen() const override { return mode_ != Mode::kClosed; }
  void PurgeInput() override;
  bool DataAvailable() override;
  int ReceiveChar() override;
  ZOLT_KEY_PATH bool Buffered() const override { return received_.Holds(); }
  bool Await(Reflex* reflex) override;
  void SendString(std::string_view text) override;
  bool NoCarrier() override;
  void SetDtr(bool on) override;
  ZOLT_KEY_PATH bool CarrierLossRaised() const override { return loss_raised_; }
  int InputFd() const override { return in_fd_; }

  // What a send that waits for the line gives up for.
  void WatchSends(SendWatch watch) { watch_ = std::move(watch); }

  // The interrupt line given to the last UART open; kept, never used.
  int16_t IrqNumber() const { return irq_number_; }

  // The device of COM port (1 and up).
  static std::string DevicePath(int port);

 private:
  enum class Mode { kClosed, kFossil, kUart };
  enum class Wait { kReady, kTimeout, kGone };
  // How a descriptor is read or written without blocking.
  enum class Io {
    kDirect,     // non-blocking already (or never blocks): just read/write
    kSocket,     // recv/send with MSG_DONTWAIT
    kPollFirst,  // blocking: poll first, then a bounded read/write
  };

  bool OpenFossil();
  bool OpenUart(int port);
  // Await polls from then on.
  void DropAwaitFd();
  bool CarrierPresent();
  // True when NoCarrier is to look at the line itself this time.
  void LoseCarrier(bool raise);
  // Bytes read without waiting: > 0; 0 when none wait; -1 when the
  // connection is gone (end of file or an error).
  long ReadSome(unsigned char* buffer, std::size_t size);
  // Makes sure received bytes wait in the buffer when any can be had.
  bool Fill(bool raise, std::size_t size);
  Wait WaitWritable(int ms);
  // Waits for room to write, within what the watch allows.
  Wait AwaitRoom(const SendWait& wait);
  long WriteSome(const char* data, std::size_t size);

  Mode mode_ = Mode::kClosed;
  int in_fd_ = -1;             // polled for input and hang-up
  int out_fd_ = -1;            // polled for hang-up
  int read_fd_ = -1;           // where reads go (in_fd_ or an own open)
  int write_fd_ = -1;          // where writes go (out_fd_ or an own open)
  int own_read_fd_ = -1;       // FOSSIL: opened here, closed here
  int own_write_fd_ = -1;
  // FOSSIL: a blocking description of stdin that Await sleeps in (a raw
  // terminal or a pipe: an own open; a blocking socket: stdin itself).
  int await_fd_ = -1;
  bool own_await_fd_ = false;
  Io read_io_ = Io::kPollFirst;
  Io write_io_ = Io::kPollFirst;
  bool in_is_tty_ = false;
  bool raw_in_ = false;        // FOSSIL: stdin made raw here
  bool raw_out_ = false;       // FOSSIL: stdout made raw here (another terminal)
  // FOSSIL: modes kept raw across a close for reopening; given back by the
  // next plain SerialClose (or the destructor) if no reopen takes them over.
  bool kept_raw_in_ = false;
  bool kept_raw_out_ = false;
  bool modem_lines_ = false;   // UART: DCD can be read
  bool open_failed_ = false;
  bool carrier_lost_ = false;
  bool loss_raised_ = false;
  CarrierCheck carrier_check_;
  ReceiveBuffer received_;
  int16_t irq_number_ = 0;
  SendWatch watch_;
};

}  // namespace line

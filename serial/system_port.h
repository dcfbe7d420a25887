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
// A failed open leaves the port closed (IsOpen() false) and counts as a lost
// carrier: NoCarrier() is true, and DataAvailable, ReceiveChar and
// SendString raise the carrier loss. A port never opened reports a carrier.
// Bytes pass through untouched both ways.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "serial/port.h"

namespace serial {

class SystemPort final : public Port {
 public:
  SystemPort() = default;
  ~SystemPort() override;
  SystemPort(const SystemPort&) = delete;
  SystemPort& operator=(const SystemPort&) = delete;

  int16_t SerialOpen(int16_t port, int16_t status, bool use_fossil) override;
  void SerialClose() override;
  bool IsOpen() const override { return mode_ != Mode::kClosed; }
  void PurgeInput() override;
  bool DataAvailable() override;
  int ReceiveChar() override;
  void SendString(std::string_view text) override;
  bool NoCarrier() override;
  void SetDtr(bool on) override;
  bool CarrierLossRaised() const override { return loss_raised_; }
  int InputFd() const override { return in_fd_; }

  // The interrupt line given to the last UART open; kept, never used.
  int16_t IrqNumber() const { return irq_number_; }

  // The device of COM port (1 and up).
  static std::string DevicePath(int port);

 private:
  enum class Mode { kClosed, kFossil, kUart };
  enum class Wait { kReady, kTimeout, kGone };

  bool OpenFossil();
  bool OpenUart(int port);
  bool CarrierPresent();
  void LoseCarrier(bool raise);
  // Makes sure a received byte waits in pending_ when one can be had.
  bool Fill(bool raise);
  Wait WaitWritable();
  long WriteSome(const char* data, std::size_t size);

  Mode mode_ = Mode::kClosed;
  int in_fd_ = -1;
  int out_fd_ = -1;
  bool in_is_tty_ = false;
  bool raw_in_ = false;       // FOSSIL: stdin made raw here
  bool raw_out_ = false;      // FOSSIL: stdout made raw here (another terminal)
  bool out_is_socket_ = false;
  bool out_nonblocking_ = false;
  bool modem_lines_ = false;  // UART: DCD can be read
  bool open_failed_ = false;
  bool carrier_lost_ = false;
  bool loss_raised_ = false;
  int pending_ = -1;          // one received byte, or -1
  int16_t irq_number_ = 0;
};

}  // namespace serial

// The caller's line as a connected TCP socket: the one a BBS names in
// DOOR32.SYS and leaves open for the door, or one the door opened itself by
// connecting back to the BBS. Bytes pass raw; telnet, where the BBS leaves
// it on the line, is TelnetPort's job.
//
// The port owns the descriptor and closes it when destroyed; closing the
// port (also for reopening) only stops using it, so the idle refresh never
// loses the caller. Opening checks that the descriptor is a connected stream
// socket and answers like the FOSSIL driver, whatever the arguments. Reads
// and writes never block and never raise SIGPIPE; a write that cannot
// progress waits in slices, watching for a hang-up, the door's ending and
// the stall bound (see send_watch.h). The carrier is lost on end of stream, a
// reset or other read error, a failed write or a send given up; NoCarrier
// also asks the socket whether the caller has gone (at most twice a second,
// see CarrierCheck). SetDtr(false) hangs up.
// Idle costs nothing: InputFd() is the socket.
//
// As with SystemPort, DataAvailable takes in up to a buffer's worth at once
// (drain it before waiting on InputFd()); ReceiveChar alone takes one byte.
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

// True when fd is an open, connected stream socket; otherwise false, with
// why saying what it is instead. Never reads or writes the descriptor.
bool CheckCallerSocket(int fd, std::string& why);

// Connects to "host:port" ("[::1]:port" for an IPv6 address) within
// timeout_ms: the connected descriptor, or -1 with why saying what failed.
// A name is looked up first, which may take longer than the timeout.
int ConnectTo(std::string_view host_port, int timeout_ms, std::string& why);

class SocketPort final : public line::Port {
 public:
  explicit SocketPort(int fd) : fd_(fd) {}
  ~SocketPort() override;
  SocketPort(const SocketPort&) = delete;
  SocketPort& operator=(const SocketPort&) = delete;

  int16_t SerialOpen(int16_t port, int16_t status, bool use_fossil) override;
  void SerialClose() override;
  ZOLT_KEY_PATH bool IsOpen() const override { return open_; }
  void PurgeInput() override;
  bool DataAvailable() override;
  int ReceiveChar() override;
  ZOLT_KEY_PATH bool Buffered() const override { return received_.Holds(); }
  bool Await(Reflex* reflex) override;
  void SendString(std::string_view text) override;
  bool NoCarrier() override;
  void SetDtr(bool on) override;
  ZOLT_KEY_PATH bool CarrierLossRaised() const override { return loss_raised_; }
  int InputFd() const override { return open_ ? fd_ : -1; }

  // What a send that waits for the caller gives up for.
  void WatchSends(SendWatch watch) { watch_ = std::move(watch); }

  // Why the last open failed; empty after a good one.
  const std::string& OpenError() const { return open_error_; }

 private:
  enum class Wait { kReady, kTimeout, kGone };

  void LoseCarrier(bool raise);
  bool CallerGone();
  // Bytes read without waiting: > 0; 0 when none wait; -1 when the caller
  // is gone.
  long ReadSome(unsigned char* buffer, std::size_t size);
  bool Fill(std::size_t size);
  Wait WaitWritable(int ms);

  int fd_;
  bool open_ = false;
  bool blocking_ = false;  // handed over blocking: Await sleeps in recv
  bool open_failed_ = false;
  bool carrier_lost_ = false;
  bool loss_raised_ = false;
  CarrierCheck carrier_check_;
  std::string open_error_;
  ReceiveBuffer received_;
  SendWatch watch_;
};

}  // namespace line

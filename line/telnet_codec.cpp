#include "line/telnet_codec.h"

#include <cstddef>
#include <new>

#include <libtelnet.h>

#include "core/key_path.h"

namespace line {
namespace {

constexpr unsigned char kIac = TELNET_IAC;

// What the door agrees to when the client asks; anything else is refused.
// The client's own echo stays off: the door echoes what it wants seen.
constexpr telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

}  // namespace

TelnetCodec::TelnetCodec() { Restart(); }

TelnetCodec::~TelnetCodec() { telnet_free(telnet_); }

void TelnetCodec::Restart() {
  if (telnet_ != nullptr) telnet_free(telnet_);
  telnet_ = telnet_init(kOptions, &TelnetCodec::OnEvent, 0, this);
  if (telnet_ == nullptr) throw std::bad_alloc();
  skipping_ = false;
  restart_due_ = false;
  cut_by_command_ = false;
  plain_ = true;
}

ZOLT_KEY_PATH void TelnetCodec::Receive(std::string_view network, std::string& data,
                                         std::string& replies) {
  data_ = &data;
  replies_ = &replies;
  // One byte at a time, so that whatever the parser does wrong can be undone
  // before the next byte reaches it.
  for (char byte : network) {
    // A typed key mostly: what the parser would give back, without it.
    if (plain_ && shortcut_ && !skipping_ && static_cast<unsigned char>(byte) != kIac) {
      AddData({&byte, 1});
      continue;
    }
    events_ = 0;
    warned_ = false;
    data_event_ = false;
    cut_by_command_ = false;
    telnet_recv(telnet_, &byte, 1);
    plain_ = events_ == 1 && data_event_;
    if (restart_due_) {
      const bool resend = cut_by_command_;
      Restart();
      if (resend) {
        const char command[2] = {static_cast<char>(kIac), byte};
        telnet_recv(telnet_, command, 2);
        plain_ = false;  // inside that command now
      }
    } else if (warned_ && events_ == 1) {
      // A warning alone: a subnegotiation too long to buffer was dropped,
      // and the parser reads the rest of it as data until its end.
      skipping_ = true;
    }
  }
  data_ = nullptr;
  replies_ = nullptr;
}

ZOLT_KEY_PATH void TelnetCodec::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<TelnetCodec*>(self)->Handle(*event);
}

ZOLT_KEY_PATH void TelnetCodec::Handle(const telnet_event_t& event) {
  ++events_;
  switch (event.type) {
    case TELNET_EV_DATA:
      data_event_ = true;
      if (!skipping_) AddData({event.data.buffer, event.data.size});
      return;
    case TELNET_EV_SEND:
      replies_->append(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_WARNING:
      warned_ = true;
      return;
    case TELNET_EV_SUBNEGOTIATION:
      // After a warning: a command byte cut the subnegotiation short. The
      // parser may then leave that byte unread and wait for a command (so
      // that a following IAC would come out as data); it is restarted and
      // given the command again.
      if (warned_) cut_by_command_ = restart_due_ = true;
      break;
    case TELNET_EV_COMPRESS:
      // Input is never compressed on a door's line (the option is refused),
      // so a client's start marker must not make the parser inflate.
      if (event.compress.state != 0) restart_due_ = true;
      break;
    case TELNET_EV_ERROR:
      restart_due_ = true;
      break;
    default:
      break;
  }
  // Any command ends a subnegotiation, also one being skipped.
  skipping_ = false;
}

ZOLT_KEY_PATH void TelnetCodec::AddData(std::string_view bytes) {
  for (char c : bytes) {
    // The client ends a line with CR NUL or CR LF; the door wants one CR.
    if (after_cr_ && (c == '\0' || c == '\n')) {
      after_cr_ = false;
      continue;
    }
    after_cr_ = c == '\r';
    data_->push_back(c);
  }
}

std::string TelnetCodec::Encode(std::string_view data) {
  std::string out;
  out.reserve(data.size() + 8);
  for (char c : data) {
    out.push_back(c);
    if (static_cast<unsigned char>(c) == kIac) out.push_back(c);
  }
  return out;
}

}  // namespace line

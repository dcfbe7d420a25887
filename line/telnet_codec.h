// The telnet layer of a caller's connection, without any I/O: bytes from the
// network go in, the caller's data and the answers owed to the client come
// out; data for the caller goes out with byte 255 escaped.
//
// The BBS has negotiated the session's modes before starting the door, so
// the codec never asks for anything: it only answers. It agrees to echo and
// to suppress go-ahead on our side, to binary both ways, and refuses every
// other option. Subnegotiations never reach the data, whatever their length
// (the parser's buffer is capped), and neither does any command byte. The
// client's end of line, CR NUL or CR LF, becomes one CR, even when the pair
// is split between two reads.
//
// The protocol engine is libtelnet, fed one byte at a time so that the codec
// can undo the few things it does wrong on a door's line before the next
// byte: turning on decompression because a client said so, letting the rest
// of an over-long subnegotiation through as data, losing a command that cut
// a subnegotiation short. It is started afresh for those and after an error.
#pragma once

#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace line {

class TelnetCodec {
 public:
  TelnetCodec();
  ~TelnetCodec();
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  // Takes bytes received from the network: appends the caller's data to
  // `data` and the bytes to send back to the client to `replies`.
  void Receive(std::string_view network, std::string& data, std::string& replies);

  // The caller's data as bytes for the network (byte 255 doubled).
  static std::string Encode(std::string_view data);

  // Hands every byte to the parser, even those Receive knows it would give
  // back as they are (for tests that compare the two).
  void ParseEveryByte() { shortcut_ = false; }

  // True while any byte but IAC would come out as itself, as data.
  bool InPlainData() const { return plain_ && !skipping_; }

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Handle(const telnet_event_t& event);
  void Restart();
  void AddData(std::string_view bytes);

  telnet_t* telnet_ = nullptr;
  std::string* data_ = nullptr;     // where the current Receive puts things
  std::string* replies_ = nullptr;
  bool after_cr_ = false;           // the last data byte was a CR
  bool skipping_ = false;           // inside a subnegotiation cut short
  bool restart_due_ = false;
  bool cut_by_command_ = false;     // a command byte ended a subnegotiation
  int events_ = 0;                  // events of the current byte, and
  bool warned_ = false;             // whether one of them was a warning
  bool data_event_ = false;         // and whether one was data
  // The parser is reading plain data: the last byte it was given came out
  // as data (or it was just made), so any byte but IAC would too.
  bool plain_ = true;
  bool shortcut_ = true;
};

}  // namespace line

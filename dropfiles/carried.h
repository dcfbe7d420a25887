// What each drop-file format reads only to write it back: the lines and
// record bytes the session never uses, kept beside the session record so the
// BBS gets its file back exactly as it wrote it. Each reader fills its own
// part and its writer reads only that part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dropfiles {

// DOOR.SYS lines the session does not use, and the form the file came in: a
// file of 34 lines or more goes back with all 52 (some packages leave lines
// 33 and 34 blank in it); a shorter one goes back in its short form, 32
// lines, or 33 when line 33 holds something.
struct DoorSysCarried {
  size_t lines_read = 0;
  std::string line2;  // the caller's speed as written; the connect speed on stdio or a socket
  int16_t line3 = 0;
  std::string line33;
  std::string line34;
  std::string line39;
  std::string line40;
};

// CALLINFO.BBS lines the session does not use (lines 11 and 18 are also read
// for the logon time and the last call, but go back as written).
struct CallinfoCarried {
  std::string line10;
  std::string line11;
  int32_t line16 = 0;
  std::string line18;
  std::string line24;
  std::string line27;
  std::string line28;
  std::string line32;  // 32, 33, 34 and 36 keep what they held when the file leaves them empty
  std::string line33;
  std::string line34;
  std::string line36;
};

// DORINFOx.DEF lines the session does not use; an empty line 13 means the
// 12-line form.
struct DorinfoCarried {
  std::string line2;
  std::string line3;
  std::string line5;  // the speed is taken from it, the line goes back whole
  std::string line6;
  std::string line13;
};

// SFDOORS.DAT lines the session does not use; an empty line 33 means the
// 32-line form.
struct SfdoorsCarried {
  int32_t line8 = 0;
  std::string line9;
  std::string line10;  // also sets the ANSI flags, but goes back as written
  int32_t line15 = 0;  // the logon time in seconds, shown as LogonTime
  int32_t line16 = 0;  // in whatever unit the BBS uses: the number goes back as read
  std::string line17;
  std::string line18;
  std::string line19;
  std::string line20;
  std::string line22;
  std::string line23;
  int32_t line25 = 0;
  std::string line33;  // kept as it was when the file leaves it empty
};

// USERINFO.DAT lines the session does not use.
struct UserinfoCarried {
  std::string line3;
  std::string line4;
  std::string line6;  // the logon time is taken from it, the line goes back whole
  std::string line7;
  std::string line9;
  int16_t line10 = 0;
  int16_t line11 = 0;
  std::string line12;
  int16_t line13 = 0;
  std::string line14;
  std::string line16;  // "Y" when the door logged the caller off
  int32_t line17 = 0;
  int32_t line18 = 0;
};

// TRIBBS.SYS: the one line the session does not use.
struct TribbsCarried {
  std::string line15;
};

// PCBOARD.SYS: the 128-byte record whole, so every byte not named goes back
// as read.
struct PcboardSysCarried {
  std::string record;
};

// The caller's 400-byte record of the PCBoard users file, whole.
struct PcbUserCarried {
  std::string record;
};

// USERS.SYS: the record whole (258 or 285 bytes) and the fields the writer
// puts back at their offsets (named by offset) without the session using them.
struct UsersSysCarried {
  std::string record;
  int32_t long154 = 0;
  int16_t int226 = 0;
  int32_t long228 = 0;
  int32_t long232 = 0;
  int16_t byte236 = 0;
  int16_t int250 = 0;  // the low half of the long at 250
};

// One part per format, held by the door beside the session record; only the
// part of the format read is ever filled (USERINFO.DAT also fills DOOR.SYS's,
// from the DOOR.SYS it reads first).
struct Carried {
  DoorSysCarried door_sys;
  CallinfoCarried callinfo;
  DorinfoCarried dorinfo;
  SfdoorsCarried sfdoors;
  UserinfoCarried userinfo;
  TribbsCarried tribbs;
  PcboardSysCarried pcboard_sys;
  PcbUserCarried pcb_user;
  UsersSysCarried users_sys;
};

}  // namespace dropfiles

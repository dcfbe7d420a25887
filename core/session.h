// The session record: everything the kit learns about the call, filled once by
// StartDoor, kept current by the clock and the sysop keys, and written back to
// the BBS by the drop-file writers. Texts are CP437 bytes, as the BBS wrote them.
// What a drop file holds only to be written back (lines and record bytes the
// session never uses) is kept beside it, in dropfiles::Carried.
#pragma once

#include <cstdint>
#include <string>

namespace core {

// The drop file a session came from, by the numbers the kinds have always
// had; kNone for a local session.
enum class DropFileKind : int16_t {
  kNone = 0,
  kPcboardSys = 1,
  kUsersSys = 2,
  kDoorSys = 3,
  kCallinfo = 4,
  kChain = 5,
  kDorinfo = 6,
  kSfdoors = 7,
  kUserinfo = 8,
  kGtuser = 9,
  kTribbs = 10,
  kDoor32Sys = 11,
};

struct Session {
  // Caller identity.
  std::string UserName;
  std::string FirstName;
  std::string LastName;
  std::string UserAlias;
  std::string UserCity;
  std::string HomePhone;
  std::string DataPhone;
  std::string UserPassword;
  std::string BirthDate;
  int32_t SecurityLevel = 0;
  int16_t UserRecord = 0;
  int16_t TimesOn = 0;
  std::string LastCallDate;
  std::string LastCallTime;
  std::string LastScanDate;
  std::string ExpireDate;
  std::string ExpertMode;
  std::string DefaultProtocol;
  int16_t PageLength = 0;
  int16_t DefaultColor = 0;
  std::string UserComment;
  std::string ConferencesJoined;
  std::string LastConference;
  int32_t Uploads = 0;
  int32_t Downloads = 0;
  int32_t UploadK = 0;
  int32_t DownloadK = 0;
  int32_t DownloadKToday = 0;
  int32_t DownloadKLimit = 0;
  int32_t FilesToday = 0;
  int16_t FilesPerDay = 0;
  int16_t TimeCredits = 0;
  int16_t DoorsOpened = 0;
  int16_t MessagesLeft = 0;
  int32_t BytesAllowed = 0;
  int16_t MinutesToday = 0;

  // Connection and time.
  int16_t ComPort = 0;
  std::string ComPortText;
  std::string ConnectSpeed;
  std::string PortSpeed;
  int16_t NodeNumber = 0;
  int16_t IrqNumber = 0;
  // The caller's line is handed over ready to use (/FD, stdio, a socket or a
  // connection), not a serial device the door opens itself.
  bool UseFossil = false;
  int16_t FossilStatus = 0;
  bool LocalMode = false;  // nobody calls in: the sysop plays at the local screen
  bool ErrorCorrected = false;  // the caller's modem corrects errors (the "E" of the status line)
  bool ScreenDisplay = false;  // the local screen shows the session and its status lines
  bool PrinterOn = false;  // the sysop's printer is on
  bool PageBell = false;  // the sysop's page bell is on
  bool CallerAlarm = false;  // the caller alarm is on
  std::string GraphicsMode;
  bool AnsiGraphics = false;  // the caller gets colour
  bool AnsiDetected = false;  // the caller's terminal understands ANSI cursor moves
  int16_t MinutesLeft = 0;
  int16_t MinutesLeftNow = 0;
  int16_t MinutesUsed = 0;
  int16_t MinutesAllowed = 0;
  int16_t MinutesInDoor = 0;
  std::string SecondsLeftText;
  std::string LogonTime;
  int16_t LogonMinute = 0;
  int16_t StartMinute = 0;
  int32_t LastKeySecond = 0;
  int16_t TimeAdjust = 0;
  std::string EventTime;

  // System, configuration and kit.
  std::string CommandTail;
  std::string DropFilePath;  // as written after token expansion: Linux paths are case-sensitive
  core::DropFileKind DropFileKind = core::DropFileKind::kNone;
  std::string SavedDropPath;
  std::string BbsName;
  std::string DropBbsName;
  std::string SysopFirstName;
  std::string SysopLastName;
  std::string SysopName;
  std::string DoorSysSysop;
  std::string PcbDatPath;
  std::string UsersFilePath;
  std::string CallerLogPath;
  std::string SysopFlagChar;
  std::string NodeChatStatus;
  std::string LanguageExt;
  int16_t UsersVersion = 0;
  std::string DoorName;
  std::string DoorVersion;
  bool HangUpFlag = false;  // the caller chose to hang up rather than go back to the BBS
  std::string CrLf;
  std::string EscChar;
  std::string SpaceChar;
  std::string BackspaceChar;
  int16_t CursorRow = 0;
  int16_t CursorCol = 0;
};

}  // namespace core

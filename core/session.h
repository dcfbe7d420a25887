// The session record: everything the kit learns about the call, filled once by
// StartDoor, kept current by the clock and the sysop keys, and written back to
// the BBS by the drop-file writers. Texts are CP437 bytes, as the BBS wrote them.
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
  int16_t UseFossil = 0;
  int16_t FossilStatus = 0;
  int16_t LocalMode = 0;
  int16_t ErrorCorrected = 0;
  int16_t ScreenDisplay = 0;
  int16_t PrinterOn = 0;
  int16_t PageBell = 0;
  int16_t CallerAlarm = 0;
  std::string GraphicsMode;
  int16_t AnsiGraphics = 0;
  int16_t AnsiDetected = 0;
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
  int16_t HangUpFlag = 0;
  std::string CrLf;
  std::string EscChar;
  std::string SpaceChar;
  std::string BackspaceChar;
  int16_t CursorRow = 0;
  int16_t CursorCol = 0;

  // Lines of DOOR.SYS that are only carried through to the writer.
  std::string DoorSysLine2;
  int16_t DoorSysLine3 = 0;
  std::string DoorSysLine33;
  std::string DoorSysLine34;
  std::string DoorSysLine39;
  std::string DoorSysLine40;

  // Lines of the other drop files carried through to their writers, and the
  // PCBoard record images kept whole so every byte not named goes back as read.
  // CALLINFO.BBS.
  std::string CallinfoLine10;
  std::string CallinfoLine11;
  int32_t CallinfoLine16 = 0;
  std::string CallinfoLine18;
  std::string CallinfoLine24;
  std::string CallinfoLine27;
  std::string CallinfoLine28;
  std::string CallinfoLine32;
  std::string CallinfoLine33;
  std::string CallinfoLine34;
  std::string CallinfoLine36;
  // DORINFOx.DEF.
  std::string DorinfoLine2;
  std::string DorinfoLine3;
  std::string DorinfoLine5;
  std::string DorinfoLine6;
  std::string DorinfoLine13;
  // SFDOORS.DAT.
  int32_t SfdoorsLine8 = 0;
  std::string SfdoorsLine9;
  std::string SfdoorsLine10;
  int32_t SfdoorsLine15 = 0;
  int32_t SfdoorsLine16 = 0;
  std::string SfdoorsLine17;
  std::string SfdoorsLine18;
  std::string SfdoorsLine19;
  std::string SfdoorsLine20;
  std::string SfdoorsLine22;
  std::string SfdoorsLine23;
  int32_t SfdoorsLine25 = 0;
  std::string SfdoorsLine33;
  // USERINFO.DAT.
  std::string UserinfoLine3;
  std::string UserinfoLine4;
  std::string UserinfoLine6;
  std::string UserinfoLine7;
  std::string UserinfoLine9;
  int16_t UserinfoLine10 = 0;
  int16_t UserinfoLine11 = 0;
  std::string UserinfoLine12;
  int16_t UserinfoLine13 = 0;
  std::string UserinfoLine14;
  std::string UserinfoLine16;
  int32_t UserinfoLine17 = 0;
  int32_t UserinfoLine18 = 0;
  // TRIBBS.SYS.
  std::string TribbsLine15;
  // PCBoard: raw record bytes, and the USERS.SYS fields only carried.
  std::string PcbSysRecord;   // 128 bytes of PCBOARD.SYS
  std::string PcbUserRecord;  // the caller's 400 bytes of the users file
  std::string UsersSysRecord;  // 258 or 285 bytes of USERS.SYS
  int32_t UsersSysLong154 = 0;
  int16_t UsersSysInt226 = 0;
  int32_t UsersSysLong228 = 0;
  int32_t UsersSysLong232 = 0;
  int16_t UsersSysByte236 = 0;
  int16_t UsersSysInt250 = 0;
};

}  // namespace core

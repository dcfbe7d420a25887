// The game's files in the current directory: the settings ZOLPRICE.DAT and the
// player file ZOLPLAY.DAT (60 slots of 128 bytes), shared by every BBS node.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

inline constexpr int kSlots = 60;
inline constexpr int kRecordSize = 128;
inline constexpr char kSettingsFile[] = "ZOLPRICE.DAT";
inline constexpr char kPlayerFile[] = "ZOLPLAY.DAT";
inline constexpr char kLogFile[] = "ZOLLOG.DAT";
inline constexpr char kTransferFile[] = "ZOLTRAN.DAT";
inline constexpr int kLogSlots = 300;
inline constexpr int kDayEntries = 60;  // a day's listing shows at most these

// A failed file operation of the game's own code; ends the visit through
// GameErrorHandler. The code is one of the kit's error codes.
struct GameError {
  int code = 0;
};

// Prices and points by pie kind 1..3 (index 0 unused).
struct Settings {
  std::array<int16_t, 4> UnitPrice{};
  std::array<int16_t, 4> HitPoints{};
  std::array<int16_t, 4> MissPoints{};
};

// One player slot. Text fields keep their full width, blank-padded; the image
// keeps every byte as read, so reserved bytes go back unchanged.
struct PlayerRecord {
  char FlipDone = 'N';
  char ThreeFlipDone = 'N';
  std::string RealName = std::string(30, ' ');
  std::string Alias = std::string(20, ' ');
  int32_t Score = 0;
  int16_t Money = 0;
  std::string LastDate = std::string(6, ' ');
  std::array<int16_t, 4> Pies{};  // kinds 1..3
  int16_t EatenPercent = 0;
  int16_t ScoreSold = 0;
  int16_t DeadMark = 0;
  int16_t AllowanceBonus = 0;
  std::array<uint8_t, kRecordSize> image{};
};

// A free slot as a new game directory holds it.
PlayerRecord FreeRecord();
PlayerRecord DecodePlayer(const std::array<uint8_t, kRecordSize>& bytes);
std::array<uint8_t, kRecordSize> EncodePlayer(const PlayerRecord& r);

// Blank-padded or cut to the width.
std::string Padded(std::string_view text, size_t width);
std::string TrimTrailing(std::string_view text);
// Sums of 16-bit counters and money stay in range instead of wrapping.
int16_t Clamp16(int64_t v);
int32_t Clamp32(int64_t v);

// ZOLPRICE.DAT record 1 holds nine 16-bit values in this order: the prices,
// the hit points and the miss points of kinds 1..3. A stored 0 means the
// default; the rest of the record is never interpreted.
inline constexpr int kSettingCount = 9;
inline constexpr std::array<int16_t, kSettingCount> kSettingDefaults = {2, 5, 8, 5, 10, 15, 2, 5, 7};
std::array<int16_t, kSettingCount> DecodeSettings(const std::array<uint8_t, kRecordSize>& record);
void EncodeSettings(const std::array<int16_t, kSettingCount>& values,
                    std::array<uint8_t, kRecordSize>& record);

// Reads ZOLPRICE.DAT record 1 with the defaults for zero values.
Settings ReadSettings();

// The player file, opened for one group of reads and writes. While it lives
// it holds an exclusive lock on the whole file, so another node's group
// never interleaves with this one.
class PlayerFile {
 public:
  PlayerFile();
  ~PlayerFile();
  PlayerFile(const PlayerFile&) = delete;
  PlayerFile& operator=(const PlayerFile&) = delete;
  PlayerRecord Read(int slot);
  void Write(int slot, const PlayerRecord& r);

 private:
  int fd_ = -1;
};

// Random-access 128-byte slots of a shared file, locked while open.
class SlotFile {
 public:
  explicit SlotFile(const char* name);
  ~SlotFile();
  SlotFile(const SlotFile&) = delete;
  SlotFile& operator=(const SlotFile&) = delete;
  // A slot beyond the end of the file reads as zero bytes.
  std::array<uint8_t, kRecordSize> Read(int slot);
  void Write(int slot, const std::array<uint8_t, kRecordSize>& bytes);

 private:
  int fd_ = -1;
};

// Appends one line (CR LF added) to a shared text file under its lock.
void AppendLine(const char* name, const std::string& line);

// For the sysop's tools, which must never create a game file: opens an
// existing shared file under the lock the nodes take on it, shared when only
// reading (a listing waits for a node's update, never for another listing).
// -1 with errno set when it cannot be opened.
int OpenExistingLocked(const char* name, bool write);

// One entry of the activity log as a day's listing shows it (texts at their
// full width).
struct DayLogEntry {
  std::string Thrower;
  std::string Target;
  int16_t Damage = 0;
};

// The entries of one date in ZOLLOG.DAT, read slot by slot through `slot`:
// the first run of consecutive slots with that date, at most kDayEntries.
std::vector<DayLogEntry> FindDayLog(const std::function<std::array<uint8_t, kRecordSize>(int)>& slot,
                                    const std::string& wanted);

// Prepares a new game directory, creating it and its parents when missing:
// ZOLPLAY.DAT with 60 free slots and the starter screens and texts. Refuses
// (returns false, with the reason) when ZOLPLAY.DAT already exists. The
// message is one line saying what was made.
bool InitGameDirectory(const std::string& dir, std::string& message);

}  // namespace zolt

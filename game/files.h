// The game's files in the current directory: the settings ZOLPRICE.DAT and the
// player file ZOLPLAY.DAT (60 slots of 128 bytes), shared by every BBS node.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zolt {

inline constexpr int kSlots = 60;
inline constexpr int kRecordSize = 128;
inline constexpr char kSettingsFile[] = "ZOLPRICE.DAT";
inline constexpr char kPlayerFile[] = "ZOLPLAY.DAT";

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

// Prepares a new game directory, creating it and its parents when missing:
// ZOLPLAY.DAT with 60 free slots and the starter screens and texts. Refuses
// (returns false, with the reason) when ZOLPLAY.DAT already exists. The
// message is one line saying what was made.
bool InitGameDirectory(const std::string& dir, std::string& message);

}  // namespace zolt

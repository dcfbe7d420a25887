/*
 * Checks, shows and sets the fields of a player record by the names the sysop types. Each typed
 * value goes through that field's check before it reaches the record: text is converted to the
 * game's character set, numbers are parsed and range-checked, and flags and dates are validated.
 * Any failure throws Refusal naming the field, so nothing is stored. FieldValue and FieldJson read
 * the same names back, and Fields gives the list that show prints and that the unknown-field
 * message names.
 */
#include "admin/fields.h"

#include <charconv>

#include "admin/game_dir.h"
#include "admin/text.h"
#include "core/text.h"

namespace admin {

namespace {

// One wording serves both the field list and the refusal of a bad dead value, so the two always
// agree.
const char kDead[] = "0 or no (alive), 55 (score fell below -10000), 99 or yes (killed)";

// The unsigned cast keeps UTF-8 bytes of 0x80 and above from reading as negative and being taken
// for control characters.
bool HasControl(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// The typed text in the game's character set, trailing blanks removed.
std::string Typed(std::string_view field, std::string_view typed) {
  // The check runs on the typed UTF-8 before conversion, so a tab or a newline is refused with
  // this message and not the character-set one.
  if (HasControl(typed)) throw Refusal{std::string(field) + ": control characters are not allowed"};
  const std::optional<std::string> cp437 = FromUtf8(typed);
  if (!cp437) throw Refusal{std::string(field) + ": holds a character the BBS's screens cannot show"};
  // Trailing blanks are dropped because SetField pads these fields with blanks. A leading blank
  // would survive padding, so it is refused instead.
  const std::string text = zolt::TrimTrailing(*cp437);
  if (!text.empty() && text[0] == ' ') throw Refusal{std::string(field) + ": must not start with a blank"};
  return text;
}

// The bounds callers pass all lie within -32768..32767, so any value that passes the check fits
// int16_t and the cast cannot wrap.
int16_t Number(std::string_view field, std::string_view value, int64_t lo, int64_t hi) {
  const std::optional<int64_t> n = ParseWhole(value);
  if (!n || *n < lo || *n > hi)
    throw Refusal{std::string(field) + ": \"" + std::string(value) + "\" is not a whole number from " +
                  std::to_string(lo) + " to " + std::to_string(hi)};
  return static_cast<int16_t>(*n);
}

char Flag(std::string_view field, std::string_view value) {
  // The value is compared in capitals, so "y" and "n" are accepted, and the stored flag is always
  // the capital letter.
  const std::string v = core::Upper(value);
  if (v != "Y" && v != "N") throw Refusal{std::string(field) + ": \"" + std::string(value) + "\" is not Y or N"};
  return v[0];
}

// Marks other than 0, 55 and 99 cannot be set here, but a record may already hold one, so it is
// still shown as dead.
std::string DeadText(int16_t mark) {
  switch (mark) {
    case 0: return "0 (alive)";
    case 55: return "55 (dead: score fell below -10000)";
    case 99: return "99 (dead: killed)";
    default: return std::to_string(mark) + " (dead)";
  }
}

}  // namespace

std::optional<int64_t> ParseWhole(std::string_view text) {
  // One leading plus sign is allowed. The end-pointer check refuses trailing text, so "12x" gives
  // nullopt.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 12) return std::nullopt;
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

bool IsDate(std::string_view text) {
  if (text.size() != 6) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  // Example: "240229" gives yy 24, mm 2, dd 29. The table allows 29 for February, and 24 % 4 == 0
  // keeps the date. "230229" is refused. Year 00 counts as a leap year.
  const int yy = (text[0] - '0') * 10 + (text[1] - '0');
  const int mm = (text[2] - '0') * 10 + (text[3] - '0');
  const int dd = (text[4] - '0') * 10 + (text[5] - '0');
  static constexpr int kDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mm < 1 || mm > 12 || dd < 1 || dd > kDays[mm]) return false;
  return !(mm == 2 && dd == 29 && yy % 4 != 0);
}

std::string CheckedAlias(std::string_view typed) {
  // Capitals are applied after conversion, so the 2-to-20 length is counted in the game's one-byte
  // characters, not in UTF-8 bytes.
  const std::string alias = core::Upper(Typed("alias", typed));
  if (alias.size() < 2 || alias.size() > 20) throw Refusal{"alias: must be 2 to 20 characters long"};
  if (alias == "NONE" || alias == "QUIT")
    throw Refusal{"alias: " + alias + " is kept by the game (NONE marks a free slot, QUIT leaves)"};
  return alias;
}

std::string CheckedRealName(std::string_view typed) {
  const std::string name = Typed("realname", typed);
  if (name.empty() || name.size() > 30) throw Refusal{"realname: must be 1 to 30 characters long"};
  // The name is compared in capitals, so "none" and "None" are refused too, while the stored name
  // keeps its case.
  if (core::Upper(name) == "NONE") throw Refusal{"realname: NONE marks a free slot"};
  return name;
}

// The list is built once, on the first call. Its order is the order show lists the fields and the
// order the unknown-field message names them.
const std::vector<Field>& Fields() {
  static const std::vector<Field> fields = {
      {"alias", "2 to 20 characters, stored in capitals, unique, not NONE or QUIT"},
      {"realname", "1 to 30 characters as the BBS names the user, unique, not NONE"},
      {"score", "-32768 to 32767"},
      {"money", "0 to 32767"},
      {"pies1", "0 to 32767"},
      {"pies2", "0 to 32767"},
      {"pies3", "0 to 32767"},
      {"eaten", "0, 10, 20, 30 or 40"},
      {"dead", kDead},
      {"lastdate", "yymmdd or today"},
      {"flip", "Y or N (the day's coin flips used up)"},
      {"threeflip", "Y or N (the day's Three Pie Flip used up)"},
      {"scoresold", "0 or 1 (the day's score sale used)"},
      {"bonus", "0 to 32767 (above 0: the next allowance is told as a bonus)"},
  };
  return fields;
}

// An unknown name gives an empty string. Text fields lose their padding and are converted back to
// UTF-8.
std::string FieldValue(const zolt::PlayerRecord& r, std::string_view f) {
  if (f == "alias") return ToUtf8(zolt::TrimTrailing(r.Alias));
  if (f == "realname") return ToUtf8(zolt::TrimTrailing(r.RealName));
  if (f == "score") return std::to_string(r.Score);
  if (f == "money") return std::to_string(r.Money);
  if (f == "pies1") return std::to_string(r.Pies[1]);
  if (f == "pies2") return std::to_string(r.Pies[2]);
  if (f == "pies3") return std::to_string(r.Pies[3]);
  if (f == "eaten") return std::to_string(r.EatenPercent);
  if (f == "dead") return DeadText(r.DeadMark);
  if (f == "lastdate") return ToUtf8(zolt::TrimTrailing(r.LastDate));
  if (f == "flip") return ToUtf8(std::string(1, r.FlipDone));
  if (f == "threeflip") return ToUtf8(std::string(1, r.ThreeFlipDone));
  if (f == "scoresold") return std::to_string(r.ScoreSold);
  if (f == "bonus") return std::to_string(r.AllowanceBonus);
  return {};
}

Json FieldJson(const zolt::PlayerRecord& r, std::string_view f) {
  // For dead, the raw mark is returned as a number, without the wording FieldValue adds.
  if (f == "dead") return r.DeadMark;
  if (f == "alias" || f == "realname" || f == "lastdate" || f == "flip" || f == "threeflip")
    return FieldValue(r, f);
  return std::stoll(FieldValue(r, f));
}

void SetField(zolt::PlayerRecord& r, std::string_view f, std::string_view value, const std::string& today) {
  if (f == "alias") {
    // The text is padded to its stored width, 20 for alias and 30 for realname. Checking
    // uniqueness against other slots stays with the caller.
    r.Alias = zolt::Padded(CheckedAlias(value), 20);
  } else if (f == "realname") {
    r.RealName = zolt::Padded(CheckedRealName(value), 30);
  } else if (f == "score") {
    r.Score = Number(f, value, -32768, 32767);
  } else if (f == "money") {
    r.Money = Number(f, value, 0, 32767);
  } else if (f == "pies1" || f == "pies2" || f == "pies3") {
    // The digit at index 4 of the name picks the Pies entry: "pies2" gives index 2.
    r.Pies[static_cast<size_t>(f[4] - '0')] = Number(f, value, 0, 32767);
  } else if (f == "eaten") {
    const int16_t n = Number(f, value, 0, 40);
    // Example: 25 passes the 0..40 range, but 25 % 10 is 5, so it is refused.
    if (n % 10 != 0) throw Refusal{"eaten: \"" + std::string(value) + "\" is not 0, 10, 20, 30 or 40"};
    r.EatenPercent = n;
  } else if (f == "dead") {
    // The value is lowercased so "YES" and "No" match. The mark 55 can only be given as a number.
    const std::string v = core::Lower(value);
    if (v == "no" || v == "0") r.DeadMark = 0;
    else if (v == "yes" || v == "99") r.DeadMark = 99;
    else if (v == "55") r.DeadMark = 55;
    else throw Refusal{"dead: \"" + std::string(value) + "\" is not " + kDead};
  } else if (f == "lastdate") {
    // "today" is matched in any case and replaced by the caller's yymmdd before the date check, so
    // it is validated like a typed date.
    const std::string date = core::Lower(value) == "today" ? today : std::string(value);
    if (!IsDate(date)) throw Refusal{"lastdate: \"" + std::string(value) + "\" is not a date yymmdd or today"};
    r.LastDate = date;
  } else if (f == "flip") {
    r.FlipDone = Flag(f, value);
  } else if (f == "threeflip") {
    r.ThreeFlipDone = Flag(f, value);
  } else if (f == "scoresold") {
    r.ScoreSold = Number(f, value, 0, 1);
  } else if (f == "bonus") {
    r.AllowanceBonus = Number(f, value, 0, 32767);
  } else {
    std::string names;
    // The first name is added bare and each later one follows ", ", giving "alias, realname,
    // score, ...".
    for (const Field& field : Fields()) names += std::string(names.empty() ? "" : ", ") + field.name;
    throw Refusal{"no field called \"" + std::string(f) + "\" (the fields: " + names + ")"};
  }
}

}  // namespace admin

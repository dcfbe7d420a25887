// The fields of a player record as the sysop names, shows and changes them,
// each with the rule its values follow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "admin/json.h"
#include "game/files.h"

namespace admin {

// A whole number written plainly ("12", "-3"), nothing else around it.
std::optional<int64_t> ParseWhole(std::string_view text);
// yymmdd naming a real day.
bool IsDate(std::string_view text);

// An alias as the game stores it: in capitals, 2 to 20 characters, never
// "NONE" (a free slot) or "QUIT" (the enrolment's way out). The typed UTF-8
// in the game's character set; throws Refusal.
std::string CheckedAlias(std::string_view typed);
// A real name, matched as the BBS gives it (case kept): 1 to 30 characters,
// never "NONE" in any case. Throws Refusal.
std::string CheckedRealName(std::string_view typed);

struct Field {
  const char* name;
  const char* rule;  // the values it takes
};

// Every field in the order `show` lists them.
const std::vector<Field>& Fields();
// The field's value for the sysop's screen (UTF-8, trailing blanks removed).
std::string FieldValue(const zolt::PlayerRecord& r, std::string_view field);
// A field's value as JSON (a number or a string).
Json FieldJson(const zolt::PlayerRecord& r, std::string_view field);

// Sets one field from the typed value, checked against the field's rule;
// `today` is yymmdd for lastdate=today. Throws Refusal naming the field.
// Uniqueness against the other slots is the caller's to check.
void SetField(zolt::PlayerRecord& r, std::string_view field, std::string_view value,
              const std::string& today);

}  // namespace admin

#include "admin/json.h"

namespace admin {

namespace {

bool Flat(const Json& value) {
  for (const auto& item : value)
    if (item.is_structured()) return false;
  return true;
}

std::string Scalar(const Json& value) {
  // Text from the game's files is always made UTF-8, but a stray byte must
  // not cost the sysop the whole listing.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Layout(const Json& value, size_t indent) {
  if (!value.is_structured()) return Scalar(value);
  if (value.empty()) return value.is_array() ? "[]" : "{}";
  const std::string inner(indent + 2, ' ');
  std::string out;
  if (value.is_array()) {
    for (const auto& item : value) out += (out.empty() ? "[\n" : ",\n") + inner + Layout(item, indent + 2);
    return out + "\n" + std::string(indent, ' ') + "]";
  }
  const bool flat = Flat(value);
  for (const auto& [key, item] : value.items()) {
    out += out.empty() ? (flat ? "{" : "{\n" + inner) : (flat ? ", " : ",\n" + inner);
    out += Scalar(Json(key)) + ": " + Layout(item, indent + 2);
  }
  return out + (flat ? "}" : "\n" + std::string(indent, ' ') + "}");
}

}  // namespace

std::string JsonText(const Json& value) { return Layout(value, 0) + "\n"; }

}  // namespace admin

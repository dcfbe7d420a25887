// JSON for the sysop's scripts, made with nlohmann-json and laid out for
// people too: an object of plain values on one line, a list an item a line.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace admin {

using Json = nlohmann::ordered_json;  // keys stay in the order they were put in

// The text of the value, ending in a newline.
std::string JsonText(const Json& value);

}  // namespace admin

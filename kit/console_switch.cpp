#include "kit/console_switch.h"

namespace kit {

void ConsoleSwitch::Choose(std::unique_ptr<LocalConsole> console) {
  console_.reset();  // the early console gives its terminal back first
  console_ = std::move(console);
  chosen_ = true;
}

LocalConsole& ConsoleSwitch::Out() {
  if (!console_ && !chosen_ && early_) console_ = early_();
  return console_ ? *console_ : none_;
}

}  // namespace kit

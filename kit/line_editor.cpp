// The line editor of prompted input: keys in, what to show out.
#include "kit/line_editor.h"

#include <algorithm>
#include <cstdint>

#include "core/key_path.h"

namespace kit {

namespace {

constexpr int kBackspace = 8;
constexpr int kDelete = 127;  // what many terminals and telnet clients send for Backspace
constexpr int kEnter = 13;

// Where ShowText leaves the cursor after `length` plain characters at `at`.
ZOLT_KEY_PATH Cursor Shown(Cursor at, size_t length) {
  const int row = std::clamp(at.row, 1, 23);
  const int col = std::clamp(at.col, 1, 80);
  return {row, static_cast<int>(std::clamp<int64_t>(col + static_cast<int64_t>(length), 1, 80))};
}

// Where a line break leaves it: the window's foot scrolls.
Cursor NextLine(Cursor at) { return {std::min(at.row + 1, 23), 1}; }

}  // namespace

int KeyOfPass(int local, int remote) {
  if (local == kDelete) local = kBackspace;
  if (remote == kDelete) remote = kBackspace;
  if (remote == kBackspace || local == kBackspace) return kBackspace;
  if (remote == kEnter || local == kEnter) return kEnter;
  if (local > 31) return local;
  if (remote > 31) return remote;
  return 0;
}

EditStep LineEditor::Key(int key, Cursor at) {
  EditStep step;
  step.cursor = at;
  if (key == kBackspace || key == kDelete)
    Backspace(step);
  else if (key == kEnter)
    step.done = true;
  else if (key > 31 && key < kDelete)
    Type(static_cast<char>(key), step);
  return step;
}

ZOLT_KEY_PATH bool LineEditor::Refuses(size_t ahead) const {
  const size_t length = line_.size() + wrappedLength_ + ahead;
  const bool full = settings_.maxLen > 0 && settings_.autoEnter == 0 &&
                    length >= static_cast<size_t>(settings_.maxLen);
  return full || length >= kMaxAnswerLength;
}

ZOLT_KEY_PATH bool LineEditor::Completes(size_t ahead) const {
  return settings_.maxLen > 0 && settings_.autoEnter == 1 &&
         line_.size() + 1 + wrappedLength_ + ahead >= static_cast<size_t>(settings_.maxLen);
}

// Only a key that reaches the margin wraps, at the line's last blank (the
// key itself may be that blank).
ZOLT_KEY_PATH bool LineEditor::WrapsAt(Cursor at, char c) const {
  return at.col >= 80 && wrapped_.size() < kMaxWrappedLines &&
         (c == ' ' || lastBlank_ != std::string::npos);
}

ZOLT_KEY_PATH bool LineEditor::TypePlain(int key, Cursor at) {
  int low = 0, high = -1;
  if (!PlainKeys(at, low, high) || key < low || key > high) return false;
  if (key == ' ') lastBlank_ = line_.size();
  line_ += static_cast<char>(key);
  return true;
}

ZOLT_KEY_PATH int LineEditor::PlainRun(Cursor at, int& low, int& high, int most) const {
  low = ' ';
  high = kDelete - 1;
  if (!settings_.echo) return 0;
  int n = 0;
  for (; n < most; ++n) {
    const auto ahead = static_cast<size_t>(n);
    if (Refuses(ahead) || Completes(ahead)) break;
    // At the margin a blank always wraps, and so does any key once a blank
    // is in: one before the run, or one the run itself may bring.
    const Cursor echoed = Shown(at, ahead + 1);
    if (WrapsAt(echoed, 'x') || (WrapsAt(echoed, ' ') && n > 0 && low == ' ')) break;
    if (WrapsAt(echoed, ' ')) low = ' ' + 1;
  }
  return n;
}

void LineEditor::Type(char c, EditStep& step) {
  step.typed = true;
  if (Refuses()) {
    step.bell = true;
    step.cursor = Shown(step.cursor, 0);
    return;
  }
  if (settings_.echo) {
    step.echo = std::string(1, c);
    step.cursor = Shown(step.cursor, 1);
  }
  const bool wraps = WrapsAt(step.cursor, c);
  if (c == ' ') lastBlank_ = line_.size();
  line_ += c;
  const size_t oldLength = line_.size();
  const size_t blank = wraps ? lastBlank_ : std::string::npos;
  if (blank != std::string::npos) {
    const size_t cut = blank + 1;  // the blank stays with the wrapped line
    wrapped_.push_back(line_.substr(0, cut));
    wrappedLength_ += cut;
    line_ = line_.substr(cut);
    lastBlank_ = line_.rfind(' ');
    const Cursor from{step.cursor.row,
                      static_cast<int>(std::clamp<int64_t>(
                          static_cast<int64_t>(step.cursor.col) - static_cast<int64_t>(oldLength) +
                              static_cast<int64_t>(cut),
                          1, 80))};
    step.wrap = EditStep::Wrap{from, line_};
    step.cursor = Shown(NextLine(Shown(from, line_.size())), line_.size());
  }
  if (settings_.maxLen > 0 && settings_.autoEnter == 1 &&
      line_.size() + wrappedLength_ >= static_cast<size_t>(settings_.maxLen))
    step.done = true;
}

void LineEditor::Backspace(EditStep& step) {
  if (!line_.empty()) {
    Cursor back = step.cursor;
    if (back.col <= 1) {
      back.row = std::max(1, back.row - 1);
      back.col = 80;
    } else {
      --back.col;
    }
    step.erase = back;
    step.cursor = back;
    line_.pop_back();
    if (lastBlank_ == line_.size()) lastBlank_ = line_.rfind(' ');
  }
  if (line_.empty() && !wrapped_.empty()) {
    line_ = wrapped_.back();
    lastBlank_ = line_.rfind(' ');
    const int base = wrapped_.size() == 1 ? settings_.startCol : 1;
    const Cursor end{std::max(1, step.cursor.row - 1),
                     static_cast<int>(std::clamp<size_t>(line_.size() + base, 1, 80))};
    step.unwrap = end;
    step.cursor = Shown(end, 0);
    wrapped_.pop_back();
    wrappedLength_ = 0;
    for (const std::string& w : wrapped_) wrappedLength_ += w.size();
  }
}

std::string LineEditor::Answer() const {
  std::string joined;
  for (const std::string& w : wrapped_) joined += w;
  return joined + line_;
}

}  // namespace kit

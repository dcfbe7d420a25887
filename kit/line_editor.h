// The line editor of prompted input, without the screen: the answer being
// typed, the lines wrapped away from it, and for each key what the screen is
// to show. PromptInput reads the keys, does the showing and keeps the cursor;
// a step follows the cursor from where PromptInput says it is, as ShowText
// moves it (rows 1-23, columns 1-80).
//
// Keys: Backspace (8, or DEL 127) takes the last character back, and once the
// line is empty the last wrapped line is edited again; Enter (13) ends the
// answer; characters 32-126 are typed; every other key does nothing. When a character
// reaches column 80 and the line holds a blank, the word after the last blank
// moves to the next line (the blank stays behind).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// Lines wrapped away from one answer; past them the line only grows.
inline constexpr size_t kMaxWrappedLines = 20;
// An answer never grows past the window's worth of lines, whatever the caller
// sends: further characters are refused with a bell.
inline constexpr size_t kMaxAnswerLength = 21 * 80;

struct Cursor {
  int row = 1;
  int col = 1;
  bool operator==(const Cursor&) const = default;
};

// The one key a pass of PromptInput acts on when the sysop and the caller both
// sent one: Backspace from either, then Enter from either, then the sysop's
// character, then the caller's (the other key is dropped). 0: none.
int KeyOfPass(int local, int remote);

// What one key asks of the screen, in this order.
struct EditStep {
  bool typed = false;            // a character key, kept or refused: the caller is active
  std::optional<Cursor> erase;   // one character back: the cursor steps back here, blanks it
  std::optional<Cursor> unwrap;  // the last wrapped line is edited again: the cursor to its end
  bool bell = false;             // the character is refused
  std::string echo;              // shown at the cursor in the echo colours
  struct Wrap {
    Cursor from;       // where the word began: blanked from here, then a line break
    std::string word;  // shown again at the start of the next line
  };
  std::optional<Wrap> wrap;
  bool done = false;  // the answer is complete
  Cursor cursor;      // where the cursor is once all this is shown
};

class LineEditor {
 public:
  struct Settings {
    int maxLen = 0;     // the answer's length limit (0: none)
    int autoEnter = 0;  // 1: the answer ends itself at maxLen; 0: keys past it ring the bell
                        // (any other value: neither, the limit is not kept)
    bool echo = false;  // typed characters are shown
    int startCol = 1;   // the cursor's column before the prompt: where the first line began
  };
  explicit LineEditor(const Settings& settings) : settings_(settings) {}

  // One key, with the cursor where it is now.
  EditStep Key(int key, Cursor at);
  // The common key alone: when Key would only keep `key` at the end of the
  // line and echo it (no bell, no wrap, no end), does so and is true;
  // otherwise changes nothing and is false.
  bool TypePlain(int key, Cursor at);
  // The keys TypePlain would take at `at`: `low` to `high`; false for none.
  bool PlainKeys(Cursor at, int& low, int& high) const { return PlainRun(at, low, high, 1) > 0; }
  // How many keys in a row, up to `most`, TypePlain would take from `at`
  // whichever of `low` to `high` each of them is (the cursor following the
  // echoes).
  int PlainRun(Cursor at, int& low, int& high, int most) const;

  // The line being typed: the answer after its wrapped lines.
  const std::string& Line() const { return line_; }
  // The whole answer: the wrapped lines and the line, joined.
  std::string Answer() const;

 private:
  void Type(char c, EditStep& step);
  // Type's three questions, asked before the character is kept (`ahead`:
  // as if that many more were kept already).
  bool Refuses(size_t ahead = 0) const;
  bool Completes(size_t ahead = 0) const;
  bool WrapsAt(Cursor at, char c) const;
  void Backspace(EditStep& step);

  Settings settings_;
  std::string line_;
  std::vector<std::string> wrapped_;
  size_t wrappedLength_ = 0;
  size_t lastBlank_ = std::string::npos;  // in line_: where a wrap would cut
};

}  // namespace kit

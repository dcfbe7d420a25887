#include "kit/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using kit::Cursor;
using kit::EditStep;
using kit::LineEditor;

std::string At(Cursor c) { return std::to_string(c.row) + "," + std::to_string(c.col); }

// One step as a line of what it asks, in the order PromptInput shows it.
std::string Describe(const EditStep& s) {
  std::vector<std::string> parts;
  if (s.erase) parts.push_back("erase " + At(*s.erase));
  if (s.unwrap) parts.push_back("unwrap " + At(*s.unwrap));
  if (s.bell) parts.push_back("bell");
  if (!s.echo.empty()) parts.push_back("echo [" + s.echo + "]");
  if (s.typed && !s.bell && s.echo.empty()) parts.push_back("typed");
  if (s.wrap) parts.push_back("wrap " + At(s.wrap->from) + " [" + s.wrap->word + "]");
  if (s.done) parts.push_back("done");
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

struct Typed {
  std::vector<std::string> steps;
  std::string line;
  std::string answer;
  Cursor cursor;
};

// Feeds the keys as PromptInput does, the cursor carried from step to step,
// until the answer is done.
Typed TypeKeys(const LineEditor::Settings& settings, Cursor at, std::string_view keys) {
  LineEditor editor(settings);
  Typed out;
  for (char k : keys) {
    const EditStep step = editor.Key(static_cast<unsigned char>(k), at);
    out.steps.push_back(Describe(step));
    at = step.cursor;
    if (step.done) break;
  }
  out.line = editor.Line();
  out.answer = editor.Answer();
  out.cursor = at;
  return out;
}

std::vector<std::string> Last(const std::vector<std::string>& steps, size_t n) {
  return {steps.end() - static_cast<std::ptrdiff_t>(std::min(n, steps.size())), steps.end()};
}

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

const LineEditor::Settings kOpen{.echo = true};  // no length limit, keys shown

TEST(LineEditor, Keys) {
  const struct {
    const char* name;
    LineEditor::Settings settings;
    Cursor at;
    std::string keys;
    std::vector<std::string> steps;
    std::string answer;
    Cursor cursor;
  } cases[] = {
      {"plain typing", kOpen, {5, 10}, "ab", {"echo [a]", "echo [b]"}, "ab", {5, 12}},
      {"Enter ends the answer", kOpen, {5, 1}, "a\rb", {"echo [a]", "done"}, "a", {5, 2}},
      {"Enter on nothing", kOpen, {5, 1}, "\r", {"done"}, "", {5, 1}},
      {"full at maxLen: the bell, until a backspace",
       {.maxLen = 2, .echo = true}, {5, 1}, "abc\bd",
       {"echo [a]", "echo [b]", "bell", "erase 5,2", "echo [d]"}, "ad", {5, 3}},
      {"autoEnter ends the answer at maxLen", {.maxLen = 2, .autoEnter = 1, .echo = true},
       {5, 1}, "abc", {"echo [a]", "echo [b] done"}, "ab", {5, 3}},
      {"other autoEnter values neither ring nor end", {.maxLen = 1, .autoEnter = 2, .echo = true},
       {5, 1}, "ab", {"echo [a]", "echo [b]"}, "ab", {5, 3}},
      {"backspace on nothing does nothing", kOpen, {5, 4}, "\b", {""}, "", {5, 4}},
      {"backspace", kOpen, {5, 1}, "ab\b", {"echo [a]", "echo [b]", "erase 5,2"}, "a", {5, 2}},
      {"backspace from column 1 goes to the row above", {}, {6, 1}, "a\b",
       {"typed", "erase 5,80"}, "", {5, 80}},
      {"but never above row 1", {}, {1, 1}, "a\b", {"typed", "erase 1,80"}, "", {1, 80}},
      {"controls and bytes above 127 are not keys", kOpen, {5, 1}, "\x01\x1b\t\x80\xff",
       {"", "", "", "", ""}, "", {5, 1}},
      {"DEL (127) is Backspace", kOpen, {5, 1}, "ab\x7f", {"echo [a]", "echo [b]", "erase 5,2"},
       "a", {5, 2}},
      {"echo off: kept, not shown, the cursor stays", {}, {5, 7}, "ab", {"typed", "typed"},
       "ab", {5, 7}},
      // With echo off nothing moves the cursor, so a prompt that ends at
      // column 80 makes every blank break the line.
      {"echo off at column 80", {}, {5, 80}, "a b", {"typed", "typed wrap 5,80 []", "typed"}, "a b",
       {6, 1}},
  };
  for (const auto& c : cases) {
    const Typed t = TypeKeys(c.settings, c.at, c.keys);
    EXPECT_EQ(t.steps, c.steps) << c.name;
    EXPECT_EQ(t.answer, c.answer) << c.name;
    EXPECT_EQ(t.cursor, c.cursor) << c.name << ": " << At(t.cursor);
  }
}

TEST(LineEditor, WrapAtColumn80) {
  const std::string as(70, 'a'), bs(9, 'b');
  const struct {
    const char* name;
    int startCol;
    std::string keys;
    std::vector<std::string> lastSteps;
    std::string line;  // what is left on the new line
    Cursor cursor;
  } cases[] = {
      // The character that brings the cursor to column 80 wraps: the blank
      // stays with the wrapped line, the word after it is blanked and shown
      // on the next.
      {"at the last blank", 1, as + " " + bs, {"echo [b] wrap 5,72 [bbbbbbbb]", "echo [b]"}, bs,
       {6, 10}},
      {"a prompt before it", 7, as + " bb", {"echo [b] wrap 5,78 [bb]"}, "bb", {6, 3}},
      {"a blank at column 80 takes the whole line", 1, std::string(79, 'x') + " y",
       {"echo [ ] wrap 5,80 []", "echo [y]"}, "y", {6, 2}},
      {"a word with no blank stays at column 80", 1, std::string(85, 'x'),
       {"echo [x]", "echo [x]"}, std::string(85, 'x'), {5, 80}},
  };
  for (const auto& c : cases) {
    const Typed t = TypeKeys({.echo = true, .startCol = c.startCol}, {5, c.startCol}, c.keys);
    EXPECT_EQ(Last(t.steps, c.lastSteps.size()), c.lastSteps) << c.name;
    EXPECT_EQ(t.line, c.line) << c.name;
    EXPECT_EQ(t.answer, c.keys) << c.name;  // the wrapped lines come back whole
    EXPECT_EQ(t.cursor, c.cursor) << c.name << ": " << At(t.cursor);
  }
}

TEST(LineEditor, WrapAtTheWindowFoot) {
  const Typed t = TypeKeys(kOpen, {23, 1}, std::string(70, 'a') + " " + std::string(9, 'b'));
  EXPECT_EQ(Last(t.steps, 2),
            (std::vector<std::string>{"echo [b] wrap 23,72 [bbbbbbbb]", "echo [b]"}));
  EXPECT_EQ(t.cursor, (Cursor{23, 10}));  // the window scrolled
}

TEST(LineEditor, BackspaceWalksBackIntoTheWrappedLine) {
  const struct {
    const char* name;
    int startCol;
    std::string keys;
    std::vector<std::string> lastSteps;
    std::string answer;
    Cursor cursor;
  } cases[] = {
      // The last character of the new line goes, and the cursor goes back to
      // the end of the wrapped line at once.
      {"the first line begins at the start column", 1,
       std::string(70, 'a') + " bbbbbbbbb" + std::string(9, '\b'),
       {"erase 6,2", "erase 6,1 unwrap 5,72"}, std::string(70, 'a') + " ", {5, 72}},
      {"the first line begins at the start column (a prompt)", 7,
       std::string(70, 'a') + " bb\b\b", {"erase 6,1 unwrap 5,78"}, std::string(70, 'a') + " ",
       {5, 78}},
      {"then on into the wrapped line", 1,
       std::string(70, 'a') + " bbbbbbbbb" + std::string(10, '\b') + "c",
       {"erase 5,71", "echo [c]"}, std::string(70, 'a') + "c", {5, 72}},
      // Later lines began at column 1.
      {"a second wrapped line", 7,
       std::string(70, 'a') + " " + std::string(20, 'b') + " " + std::string(58, 'c') +
           std::string(58, '\b'),
       {"erase 7,1 unwrap 6,22"}, std::string(70, 'a') + " " + std::string(20, 'b') + " ",
       {6, 22}},
      // A blank at column 80 leaves the new line empty: Backspace only goes back.
      {"an empty new line", 1, std::string(79, 'x') + " \b", {"unwrap 5,80"},
       std::string(79, 'x') + " ", {5, 80}},
  };
  for (const auto& c : cases) {
    const Typed t = TypeKeys({.echo = true, .startCol = c.startCol}, {5, c.startCol}, c.keys);
    EXPECT_EQ(Last(t.steps, c.lastSteps.size()), c.lastSteps) << c.name;
    EXPECT_EQ(t.answer, c.answer) << c.name;
    EXPECT_EQ(t.cursor, c.cursor) << c.name << ": " << At(t.cursor);
  }
}

TEST(LineEditor, WrappedLinesAndTheAnswerAreBounded) {
  // Each piece fills a line and wraps at its blank in column 80.
  const std::string line = std::string(79, 'x') + " ";
  {
    const Typed t = TypeKeys(kOpen, {1, 1}, Repeat(line, 20));
    EXPECT_EQ(t.steps.back(), "echo [ ] wrap 20,80 []");
    EXPECT_EQ(t.cursor, (Cursor{21, 1}));
  }
  // Past 20 wrapped lines the line only grows, until the answer holds 21
  // lines' worth: then every character is refused, even with autoEnter.
  for (const LineEditor::Settings& s :
       {kOpen, LineEditor::Settings{.maxLen = 5000, .autoEnter = 1, .echo = true}}) {
    const Typed t = TypeKeys(s, {1, 1}, Repeat(line, 21) + "yz");
    ASSERT_EQ(t.answer.size(), kit::kMaxAnswerLength);
    EXPECT_EQ(t.line, line);
    EXPECT_EQ(Last(t.steps, 3), (std::vector<std::string>{"echo [ ]", "bell", "bell"}));
  }
  // The cap counts the wrapped lines: a backspace makes room for one more.
  const Typed t = TypeKeys(kOpen, {1, 1}, Repeat(line, 21) + "\byz");
  EXPECT_EQ(Last(t.steps, 2), (std::vector<std::string>{"echo [y]", "bell"}));
  EXPECT_EQ(t.answer, Repeat(line, 20) + std::string(79, 'x') + "y");
}

TEST(LineEditor, KeyOfPass) {
  const struct {
    int local, remote, key;
  } cases[] = {
      {0, 'a', 'a'},   {'a', 0, 'a'},  {'L', 'R', 'L'},  // the sysop's character wins
      {'L', 8, 8},     {8, 'R', 8},    {'L', 13, 13},    {13, 'R', 13},
      {13, 8, 8},      {0, 0, 0},      {5, 'a', 'a'},    {'a', 5, 'a'},
      {'L', 127, 8},   {127, 'R', 8},  {127, 13, 8},     // DEL is Backspace from either
      {200, 'a', 200},  // a sysop's byte above 127 still takes the pass: nothing is typed
  };
  for (const auto& c : cases)
    EXPECT_EQ(kit::KeyOfPass(c.local, c.remote), c.key) << c.local << "/" << c.remote;
}

// TypePlain is Key's shortcut for the common key: on any editor and any key
// it either does exactly what Key would do, when Key would only keep and echo
// the key, or nothing at all. Random typing (words, blanks, backspaces,
// enter) over the editor's settings, one editor keyed each way.
// Editors for the plain-key checks: margins, limits, no echo.
constexpr LineEditor::Settings kPlainSettings[] = {
    {.maxLen = 0, .autoEnter = 0, .echo = true, .startCol = 3},
    {.maxLen = 0, .autoEnter = 0, .echo = false, .startCol = 1},
    {.maxLen = 5, .autoEnter = 0, .echo = true, .startCol = 70},
    {.maxLen = 3, .autoEnter = 1, .echo = true, .startCol = 1},
    {.maxLen = 40, .autoEnter = 2, .echo = true, .startCol = 60},
};

// A repeatable stream of small random numbers below n.
struct Dice {
  uint32_t seed = 7;
  uint32_t operator()(uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  }
};

// What Key does with the common key: keeps it and echoes it, nothing else.
bool Common(const EditStep& step) {
  return step.typed && !step.bell && step.echo.size() == 1 && !step.wrap && !step.done &&
         !step.erase && !step.unwrap;
}

TEST(LineEditorTest, TypePlainIsKeyForTheCommonKeyAndNothingElse) {
  const int keys[] = {'a', 'b', ' ', 'Z', '~', 8, 127, 13, 1, 200};
  Dice next;
  for (const LineEditor::Settings& set : kPlainSettings) {
    for (int round = 0; round < 40; ++round) {
      LineEditor plain(set), keyed(set);
      Cursor at{static_cast<int>(1 + next(23)), set.startCol};
      for (int i = 0; i < 300; ++i) {
        // Mostly characters, so lines reach the margin and the length limits.
        const int key = next(4) != 0 ? keys[next(5)] : keys[next(std::size(keys))];
        const EditStep step = keyed.Key(key, at);
        const bool common = Common(step);
        int low = 0, high = -1;
        const bool some = plain.PlainKeys(at, low, high);
        const bool covered = some && key >= low && key <= high;
        ASSERT_EQ(plain.TypePlain(key, at), common) << "key " << key << " at " << At(at);
        ASSERT_EQ(covered, common) << "key " << key << " at " << At(at);
        if (!common) plain.Key(key, at);
        ASSERT_EQ(plain.Answer(), keyed.Answer());
        ASSERT_EQ(plain.Line(), keyed.Line());
        at = step.done ? Cursor{at.row, set.startCol} : step.cursor;
        if (step.done) plain = keyed = LineEditor(set);
      }
    }
  }
}

// A run PlainRun promises holds whichever of its keys the caller types, blanks
// included, up to the margin and the limits.
TEST(LineEditorTest, EveryKeyOfAPlainRunIsCommon) {
  Dice next;
  for (const LineEditor::Settings& set : kPlainSettings) {
    for (int round = 0; round < 40; ++round) {
      LineEditor editor(set);
      Cursor at{static_cast<int>(1 + next(23)), set.startCol};
      for (int i = 0; i < 200; ++i) {
        int low = 0, high = -1, one_low = 0, one_high = -1;
        const int run = editor.PlainRun(at, low, high, 1 + static_cast<int>(next(40)));
        ASSERT_EQ(run > 0, editor.PlainKeys(at, one_low, one_high)) << At(at);
        if (run > 0) {
          ASSERT_TRUE(low == one_low && high == one_high) << At(at);
        }
        Cursor cursor = at;
        LineEditor typed = editor;
        for (int k = 0; k < run; ++k) {
          // Blanks often: they are what turns the margin's keys into wraps.
          const auto span = static_cast<uint32_t>(high - low + 1);
          const int key = next(3) == 0 && low == ' ' ? ' ' : low + static_cast<int>(next(span));
          const EditStep step = typed.Key(key, cursor);
          ASSERT_TRUE(Common(step)) << "key " << k << " of " << run << " from " << At(at);
          cursor = step.cursor;
        }
        // Then on with an ordinary key, as the caller might.
        const int key = next(6) == 0 ? 8 : next(8) == 0 ? ' ' : 'a' + static_cast<int>(next(26));
        const EditStep step = editor.Key(key, at);
        at = step.done ? Cursor{at.row, set.startCol} : step.cursor;
        if (step.done) editor = LineEditor(set);
      }
    }
  }
}

}  // namespace

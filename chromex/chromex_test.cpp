/*
 * Checks the chromex colouring in four ways: fixed cases, a whole-text reference model run against
 * the streaming LineColourer under random splits, long blank runs with failing writes, and
 * RandomColours' spread. It also runs RunChromex against real files in a fresh temporary
 * directory. CyclingColours makes each line's colour predictable, so Line can build the exact
 * expected output. When CHROMEX_BINARY is defined, the built program itself runs in a child
 * process, and the tests check its exit code, its screen text and that two runs colour
 * differently.
 */
#include "chromex/chromex.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace chromex {
namespace {

namespace fs = std::filesystem;

const std::string kEsc = "\x1b";

// Colours 1, 2, ..., 7, 1, ... so each written line's colour is predictable.
ColourSource CyclingColours() {
  // The counter sits behind a shared_ptr so every copy of the returned std::function shares it;
  // calls give 1..7 and wrap, so the eighth call gives 7 % 7 + 1 = 1.
  auto next = std::make_shared<int>(0);
  return [next] { return (*next)++ % 7 + 1; };
}

// Builds one expected output line: colour prefix with the digit, the text, then the reset suffix
// and CR LF.
std::string Line(int colour, std::string_view text) {
  return kEsc + "[1;40;3" + std::to_string(colour) + "m" + std::string(text) +
         kEsc + "[0m\r\n";
}

// Straightforward whole-text version of the colouring rules, to check the
// streaming one against.
std::string Reference(std::string_view input, const ColourSource& colours) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char b = input[i];
    // A CR ends a line only before an LF or as the very last byte; any other CR stays in the line
    // as data.
    const bool cr_end =
        b == '\r' && (i + 1 == input.size() || input[i + 1] == '\n');
    if (b == '\n' || cr_end) {
      lines.push_back(line);
      line.clear();
      open = false;
      // Skips the LF of a CR LF pair so it does not end a second, empty line.
      if (cr_end && i + 1 < input.size()) ++i;
    } else {
      line += b;
      open = true;
    }
  }
  // Input ending without a line end still yields a last line, but only if that line received
  // bytes.
  if (open) lines.push_back(line);
  // Only a last line of exactly one blank is dropped, and this happens before trimming, so a last
  // line of two blanks survives as an empty coloured line.
  if (!lines.empty() && lines.back() == " ") lines.pop_back();
  std::string out;
  for (std::string& l : lines) {
    l.erase(l.find_last_not_of(' ') + 1);  // npos + 1 clears an all-blank line
    // Colours are drawn only for kept lines, so a dropped line spends no colour.
    out += Line(colours(), l);
  }
  return out;
}

struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(ChromexColourText, LinesBecomeColouredLines) {
  // Collects every byte except CR, LF and space (253 of them), none of which may be altered.
  const std::string all_bytes = [] {
    std::string s;
    for (int b = 0; b < 256; ++b)
      if (b != '\r' && b != '\n' && b != ' ') s += static_cast<char>(b);
    return s;
  }();
  const std::vector<TextCase> cases = {
      {"trailing blanks go", "Hello   \r\n", Line(1, "Hello")},
      {"leading and inner blanks stay", "  a  b  \r\n", Line(1, "  a  b")},
      {"empty line still coloured", "\r\n", Line(1, "")},
      {"final line end adds no line", "A\r\nB\r\n", Line(1, "A") + Line(2, "B")},
      {"last line without line end", "A\r\nB", Line(1, "A") + Line(2, "B")},
      {"bare LF ends lines", "A\nB\n\n", Line(1, "A") + Line(2, "B") + Line(3, "")},
      {"last single blank dropped", "A\r\n \r\n", Line(1, "A")},
      {"last single blank without line end", "A\r\n ", Line(1, "A")},
      {"only a single blank", " ", ""},
      {"inner single blank kept, colour not spent on dropped line",
       " \r\nA\r\n \r\nB\r\n \r\n",
       Line(1, "") + Line(2, "A") + Line(3, "") + Line(4, "B")},
      {"last line of two blanks kept", "A\r\n  \r\n", Line(1, "A") + Line(2, "")},
      {"single blank then empty last line", " \r\n\r\n", Line(1, "") + Line(2, "")},
      {"lone CR inside a line is data", "A\rB \r\n", Line(1, "A\rB")},
      {"CR before CR LF is data", "A \r\r\n", Line(1, "A \r")},
      {"CR at end of file ends the line", "A \r", Line(1, "A")},
      {"tab is not a blank", "a\t \r\n", Line(1, "a\t")},
      {"other bytes pass through", all_bytes + "\r\n", Line(1, all_bytes)},
      {"colours cycle per line", "1\n2\n3\n4\n5\n6\n7\n8\n",
       Line(1, "1") + Line(2, "2") + Line(3, "3") + Line(4, "4") +
           Line(5, "5") + Line(6, "6") + Line(7, "7") + Line(1, "8")},
  };
  // Each case gets a fresh CyclingColours so its first line is always colour 1.
  for (const TextCase& c : cases) {
    EXPECT_EQ(ColourText(c.input, CyclingColours()), c.expected) << c.name;
  }
}

// Pieces may split a CR LF, a run of blanks or a held blank line anywhere.
TEST(ChromexColourText, StreamingMatchesWholeTextForAnySplit) {
  std::mt19937 gen(12345);
  // The length 9 is given explicitly because the alphabet holds a NUL byte; the repeated space and
  // LF make those bytes more frequent.
  const std::string alphabet("  \r\n\nab\x00\xff", 9);
  for (int round = 0; round < 3000; ++round) {
    std::string input;
    const int length = std::uniform_int_distribution<int>(0, 24)(gen);
    for (int i = 0; i < length; ++i) {
      input += alphabet[std::uniform_int_distribution<std::size_t>(
          0, alphabet.size() - 1)(gen)];
    }
    const std::string expected = Reference(input, CyclingColours());

    std::string out;
    LineColourer c;
    c.draw_colour = CyclingColours();
    c.write = [&out](std::string_view bytes) {
      out.append(bytes);
      return true;
    };
    std::size_t pos = 0;
    while (pos < input.size()) {
      // Piece sizes range from zero to the rest of the input, so empty pieces and splits inside CR
      // LF pairs and blank runs are all exercised.
      const std::size_t n = std::uniform_int_distribution<std::size_t>(
          0, input.size() - pos)(gen);
      ColourChunk(c, std::string_view(input).substr(pos, n));
      pos += n;
    }
    ASSERT_TRUE(ColourFinish(c));
    ASSERT_EQ(out, expected) << "input: " << ::testing::PrintToString(input);
  }
}

TEST(ChromexColourText, LongBlankRunsAndFailedWrites) {
  // Inner blanks of any length come out; trailing ones never do.
  const std::string blanks(300000, ' ');
  // Each 300000-blank run is far longer than the 4096-byte pieces of EmitBlanks and the 64 KiB
  // flush size, so the inner run leaves in many flushes.
  EXPECT_EQ(ColourText("a" + blanks + "b" + blanks + "\r\n", CyclingColours()),
            Line(1, "a" + blanks + "b"));

  // After a failed write nothing more is attempted and the pass reports it.
  int writes = 0;
  LineColourer c;
  c.draw_colour = CyclingColours();
  c.write = [&writes](std::string_view) {
    ++writes;
    return false;
  };
  // 50000 lines of 11 bytes exceed the 64 KiB flush size, so the first flush fails; from then on
  // failed is set and every Emit returns at once, leaving exactly one write.
  for (int i = 0; i < 50000; ++i) ColourChunk(c, "some text\r\n");
  EXPECT_FALSE(ColourFinish(c));
  EXPECT_EQ(writes, 1);
}

TEST(ChromexRandomColours, UniformOverOneToSevenAndSeedDependent) {
  ColourSource colours = RandomColours(42);
  // Index 0 stays unused so a colour indexes its own count.
  std::array<int, 8> counts{};
  constexpr int kDraws = 70000;
  std::vector<int> first;
  for (int i = 0; i < kDraws; ++i) {
    const int c = colours();
    ASSERT_GE(c, 1);
    ASSERT_LE(c, 7);
    ++counts[c];
    if (i < 100) first.push_back(c);
  }
  // 10000 expected per colour; the bound is about five standard deviations.
  for (int c = 1; c <= 7; ++c) EXPECT_NEAR(counts[c], kDraws / 7, 470) << c;

  ColourSource other = RandomColours(43);
  std::vector<int> second;
  for (int i = 0; i < 100; ++i) second.push_back(other());
  // The first 100 draws of seeds 42 and 43 are expected to differ.
  EXPECT_NE(first, second);
}

// Exactly what ShowHelp writes: each kHelpLines entry followed by '\n'.
const char kHelpScreen[] =
    " CHROMEX  Add colors to a file.  This program will add ansi \n"
    "colors to an ascii file with each line being a unique color\n"
    "on a black background.  SYNTAX:  CHROMEX   (but you must\n"
    "have a file called 'filein.txt' in the same directory as\n"
    "CHROMEX).  The program will create a file called 'fileout.txt'\n"
    "which you can then rename and use.\n"
    "NOTE: This program will trim off trailing spaces from input file.\n"
    "    \n"
    " \n";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ChromexRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name =
        (fs::temp_directory_path() / "chromex_test.XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so it needs the writable string buffer; each test gets
    // its own directory.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload keeps TearDown from throwing when removal fails.
    fs::remove_all(dir_, ignored);
  }

  // Runs in the test directory and returns what went to the screen.
  std::string Run() {
    std::ostringstream screen;
    EXPECT_EQ(RunChromex(dir_.string(), CyclingColours(), screen), 0);
    return screen.str();
  }

  fs::path In() const { return dir_ / kInputName; }
  fs::path Out() const { return dir_ / kOutputName; }

  fs::path dir_;
};

TEST_F(ChromexRun, HelpScreenIsExact) {
  std::ostringstream screen;
  ShowHelp(screen);
  EXPECT_EQ(screen.str(), kHelpScreen);
}

TEST_F(ChromexRun, ColoursInputIntoFreshOutput) {
  WriteFile(In(), "Hello   \r\n  world\r\n \r\n");
  // A longer old output checks that the new file is truncated rather than overwritten in place.
  WriteFile(Out(), std::string(1000, 'x'));  // an old, longer output
  EXPECT_EQ(Run(), "");
  // The last " " line is dropped, so only two lines come out, in colours 1 and 2.
  EXPECT_EQ(ReadFile(Out()), Line(1, "Hello") + Line(2, "  world"));
}

TEST_F(ChromexRun, LargeInputMatchesWholeTextColouring) {
  // Lines of many lengths put CR LF pairs across every read boundary.
  std::string input;
  // Line lengths cycle through 0..172 plus 0..4 blanks, so CR LF pairs and blank runs land across
  // the 64 KiB read boundaries.
  for (int i = 0; input.size() < 700000; ++i)
    input += std::string(static_cast<std::size_t>(i % 173), 'a' + i % 26) +
             std::string(static_cast<std::size_t>(i % 5), ' ') + "\r\n";
  WriteFile(In(), input);
  EXPECT_EQ(Run(), "");
  EXPECT_EQ(ReadFile(Out()), ColourText(input, CyclingColours()));
}

TEST_F(ChromexRun, MissingOrUnreadableInputShowsHelpAndCreatesNothing) {
  EXPECT_EQ(Run(), kHelpScreen);
  EXPECT_FALSE(fs::exists(Out()));

  // A directory at the input path cannot be read as the input, and the output file must still not
  // appear.
  fs::create_directory(In());
  EXPECT_EQ(Run(), kHelpScreen);
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(ChromexRun, EmptyInputLeavesEmptyOutputAndShowsHelp) {
  WriteFile(In(), "");
  // The output is opened, and so truncated, before the byte count is checked, so empty input
  // leaves an empty file yet counts as failure.
  WriteFile(Out(), "old");
  EXPECT_EQ(Run(), kHelpScreen);
  ASSERT_TRUE(fs::exists(Out()));
  EXPECT_EQ(fs::file_size(Out()), 0u);
}

TEST_F(ChromexRun, SingleBlankInputGivesEmptyOutputWithoutHelp) {
  // The input has bytes, so the run succeeds, but its only line is a last single blank and is
  // dropped.
  WriteFile(In(), " \r\n");
  EXPECT_EQ(Run(), "");
  ASSERT_TRUE(fs::exists(Out()));
  EXPECT_EQ(fs::file_size(Out()), 0u);
}

TEST_F(ChromexRun, OutputFailuresShowHelp) {
  WriteFile(In(), "text\r\n");
  // A directory at the output path makes the output open fail.
  fs::create_directory(Out());
  EXPECT_EQ(Run(), kHelpScreen);

  // A full disk: writes fail only once the buffered output goes out.
  fs::remove(Out());
  // Small output fails only when fclose writes the buffered rest; the 500000-byte line passes the
  // 64 KiB flush size, so write is called during the pass as well.
  fs::create_symlink("/dev/full", Out());
  EXPECT_EQ(Run(), kHelpScreen);
  WriteFile(In(), std::string(500000, 'x') + "\r\n");
  EXPECT_EQ(Run(), kHelpScreen);
}

TEST_F(ChromexRun, BrokenColourSourceShowsHelp) {
  WriteFile(In(), "text\r\n");
  std::ostringstream screen;
  // The throw escapes ColourChunk and is caught inside RunChromex, which shows the help screen.
  RunChromex(dir_.string(), []() -> int { throw std::runtime_error("x"); },
             screen);
  EXPECT_EQ(screen.str(), kHelpScreen);
}

#ifdef CHROMEX_BINARY

struct ProgramResult {
  int exit_code = -1;
  std::string screen;
};

// Runs the built program with `dir` as its working directory.
ProgramResult RunProgram(const fs::path& dir) {
  ProgramResult result;
  const std::string binary = CHROMEX_BINARY;
  const std::string dir_text = dir.string();
  // Extra arguments are passed to check that the program ignores them.
  std::vector<char*> argv = {const_cast<char*>(binary.c_str()),
                             const_cast<char*>("ignored"),
                             const_cast<char*>("/X"), nullptr};
  int fds[2];
  if (pipe(fds) != 0) return result;
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    // The child's stdout goes into the pipe and its working directory becomes the test directory;
    // 126 and 127 mark a failed chdir or exec.
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    if (chdir(dir_text.c_str()) != 0) _exit(126);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  // The parent closes its write end so the read loop sees end of file once the child exits.
  close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    result.screen.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  // exit_code stays -1 unless the child exited normally.
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  return result;
}

TEST_F(ChromexRun, ProgramColoursDifferentlyEachRun) {
  std::string input;
  // Every line carries two trailing blanks that must be trimmed away.
  for (int i = 0; i < 300; ++i) input += "line " + std::to_string(i) + "  \r\n";
  WriteFile(In(), input);

  ProgramResult first = RunProgram(dir_);
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.screen, "");
  const std::string first_out = ReadFile(Out());

  std::istringstream lines(first_out);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    const std::string text = "line " + std::to_string(count);
    ASSERT_EQ(line.size(), 10 + text.size() + 4 + 1) << line;
    EXPECT_EQ(line.substr(0, 8), kEsc + "[1;40;3");
    EXPECT_GE(line[8], '1');
    EXPECT_LE(line[8], '7');
    EXPECT_EQ(line.substr(9), "m" + text + kEsc + "[0m\r");
    ++count;
  }
  EXPECT_EQ(count, 300);

  ProgramResult second = RunProgram(dir_);
  EXPECT_EQ(second.exit_code, 0);
  // Each run seeds from the clock and the entropy source, so 300 lines of seven colours are
  // expected to differ between runs.
  EXPECT_NE(ReadFile(Out()), first_out);
}

TEST_F(ChromexRun, ProgramWithoutInputShowsHelpAndExitsZero) {
  ProgramResult result = RunProgram(dir_);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.screen, kHelpScreen);
  // Missing input shows the help screen on stdout, exits 0 and creates no output.
  EXPECT_FALSE(fs::exists(Out()));
}

#endif  // CHROMEX_BINARY

}  // namespace
}  // namespace chromex

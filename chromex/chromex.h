// CHROMEX: copies FILEIN.TXT to FILEOUT.TXT with every line in a random
// bright ANSI colour on black, trailing blanks removed.
//
// Line ends: a line ends at LF or CR LF. A CR not followed by LF is kept as
// part of the line (it may be deliberate in screen art), except a CR that is
// the very last byte of the file, which ends the last line. All other bytes
// 0-255 pass through unchanged; only blanks (spaces) are trimmed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace chromex {

inline constexpr char kInputName[] = "FILEIN.TXT";
inline constexpr char kOutputName[] = "FILEOUT.TXT";

extern const std::array<std::string_view, 9> kHelpLines;

// Each call gives the colour digit (1..7) for the next written line.
using ColourSource = std::function<int()>;

// Uniformly distributed colours 1..7 from a generator seeded with `seed`.
ColourSource RandomColours(std::uint64_t seed);

// Streaming state of one colouring pass. Input arrives in pieces of any size
// (a CR LF may be split between two pieces); output leaves through `write` in
// bounded pieces, so neither the file nor a single line is held in memory.
struct LineColourer {
  ColourSource draw_colour;
  // Returns false when the bytes could not be written.
  std::function<bool(std::string_view)> write;

  std::string pending;          // output not yet handed to `write`
  std::uint64_t blanks = 0;     // blanks seen but not yet known to be inner
  bool line_open = false;       // prefix of the current line written
  bool in_line = false;         // bytes of an unfinished line were seen
  bool cr_seen = false;         // last byte was a CR, LF may follow
  bool single_blank_held = false;  // a " " line that is dropped if it is last
  bool failed = false;          // a write failed; everything after is ignored
};

// Colours the next piece of input.
void ColourChunk(LineColourer& colourer, std::string_view bytes);
// Ends the input: writes the pending last line and flushes. False when any
// write failed.
bool ColourFinish(LineColourer& colourer);

// The whole pass over text held in memory.
std::string ColourText(std::string_view input, const ColourSource& draw_colour);

// Writes the help screen, one line end after each line.
void ShowHelp(std::ostream& screen);

// One run of the program in `dir`: reads kInputName, writes kOutputName and
// shows the help screen on `screen` when anything goes wrong (missing,
// unreadable or empty input, output not creatable, write failure). Returns
// the exit code, which is always 0.
int RunChromex(const std::string& dir, const ColourSource& draw_colour,
               std::ostream& screen);

}  // namespace chromex

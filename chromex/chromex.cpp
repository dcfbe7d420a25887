#include "chromex/chromex.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <utility>

namespace chromex {

const std::array<std::string_view, 9> kHelpLines = {
    " CHROMEX  Add colors to a file.  This program will add ansi ",
    "colors to an ascii file with each line being a unique color",
    "on a black background.  SYNTAX:  CHROMEX   (but you must",
    "have a file called 'filein.txt' in the same directory as",
    "CHROMEX).  The program will create a file called 'fileout.txt'",
    "which you can then rename and use.",
    "NOTE: This program will trim off trailing spaces from input file.",
    "    ",
    " ",
};

namespace {

constexpr std::size_t kFlushSize = 64 * 1024;
constexpr std::size_t kReadSize = 64 * 1024;
constexpr std::string_view kPrefixStart = "\x1b[1;40;3";
constexpr std::string_view kSuffix = "\x1b[0m";
constexpr std::string_view kLineEnd = "\r\n";

void Flush(LineColourer& c) {
  if (!c.failed && !c.pending.empty() && !c.write(c.pending)) c.failed = true;
  c.pending.clear();
}

void Emit(LineColourer& c, std::string_view bytes) {
  if (c.failed) return;
  c.pending.append(bytes);
  if (c.pending.size() >= kFlushSize) Flush(c);
}

// A long run of blanks may be inner after all; it goes out in pieces so that
// it never has to fit in memory at once.
void EmitBlanks(LineColourer& c, std::uint64_t count) {
  static const std::string kBlanks(4096, ' ');
  while (count > 0 && !c.failed) {
    const auto n = static_cast<std::size_t>(
        std::min<std::uint64_t>(count, kBlanks.size()));
    Emit(c, std::string_view(kBlanks.data(), n));
    count -= n;
  }
}

void OpenLine(LineColourer& c) {
  const int colour = c.draw_colour();
  Emit(c, kPrefixStart);
  Emit(c, std::to_string(colour));
  Emit(c, "m");
  c.line_open = true;
}

// Bytes other than blanks: the blanks before them are inner ones and stay.
void EmitData(LineColourer& c, std::string_view data) {
  if (!c.line_open) OpenLine(c);
  EmitBlanks(c, c.blanks);
  c.blanks = 0;
  Emit(c, data);
  c.in_line = true;
}

void CloseLine(LineColourer& c) {
  if (!c.line_open) OpenLine(c);
  Emit(c, kSuffix);
  Emit(c, kLineEnd);
  c.line_open = false;
  c.blanks = 0;
  c.in_line = false;
}

// A line of exactly one blank is dropped when it is the last line, so it
// waits until more input shows that it is not.
void EndLine(LineColourer& c) {
  if (!c.line_open && c.blanks == 1) {
    c.single_blank_held = true;
    c.blanks = 0;
    c.in_line = false;
    return;
  }
  CloseLine(c);
}

bool IsPlain(char b) { return b != ' ' && b != '\r' && b != '\n'; }

}  // namespace

ColourSource RandomColours(std::uint64_t seed) {
  std::seed_seq seq{static_cast<std::uint32_t>(seed),
                    static_cast<std::uint32_t>(seed >> 32)};
  auto engine = std::make_shared<std::mt19937_64>(seq);
  return [engine, dist = std::uniform_int_distribution<int>(1, 7)]() mutable {
    return dist(*engine);
  };
}

void ColourChunk(LineColourer& c, std::string_view bytes) {
  if (c.failed) return;
  std::size_t run = 0;  // start of the current run of plain bytes
  for (std::size_t i = 0; i < bytes.size() && !c.failed; ++i) {
    const char b = bytes[i];
    if (IsPlain(b) && !c.cr_seen && !c.single_blank_held) continue;
    if (i > run) EmitData(c, bytes.substr(run, i - run));
    run = i + 1;
    if (c.single_blank_held) {
      c.single_blank_held = false;
      CloseLine(c);
    }
    if (c.cr_seen) {
      c.cr_seen = false;
      if (b == '\n') {
        EndLine(c);
        continue;
      }
      EmitData(c, "\r");
    }
    if (b == ' ') {
      ++c.blanks;
      c.in_line = true;
    } else if (b == '\r') {
      c.cr_seen = true;
      c.in_line = true;
    } else if (b == '\n') {
      EndLine(c);
    } else {
      run = i;
    }
  }
  if (run < bytes.size()) EmitData(c, bytes.substr(run));
}

bool ColourFinish(LineColourer& c) {
  if (c.cr_seen || c.in_line) {
    c.cr_seen = false;
    EndLine(c);
  }
  c.single_blank_held = false;
  Flush(c);
  return !c.failed;
}

std::string ColourText(std::string_view input, const ColourSource& draw_colour) {
  std::string out;
  LineColourer c;
  c.draw_colour = draw_colour;
  c.write = [&out](std::string_view bytes) {
    out.append(bytes);
    return true;
  };
  ColourChunk(c, input);
  ColourFinish(c);
  return out;
}

void ShowHelp(std::ostream& screen) {
  for (std::string_view line : kHelpLines) screen << line << '\n';
  screen.flush();
}

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// False on any failure; the caller shows the help screen.
bool CopyColoured(const std::filesystem::path& dir,
                  const ColourSource& draw_colour) {
  const File in(std::fopen((dir / kInputName).c_str(), "rb"));
  if (!in) return false;
  std::string buffer(kReadSize, '\0');
  std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
  // The input is opened and read before the output exists, so input that
  // cannot be read at all leaves no output file behind.
  if (std::ferror(in.get())) return false;

  File out(std::fopen((dir / kOutputName).c_str(), "wb"));
  if (!out) return false;
  bool ok = got > 0;
  if (ok) {
    LineColourer c;
    c.draw_colour = draw_colour;
    std::FILE* out_file = out.get();
    c.write = [out_file](std::string_view bytes) {
      return std::fwrite(bytes.data(), 1, bytes.size(), out_file) ==
             bytes.size();
    };
    while (got > 0 && !c.failed) {
      ColourChunk(c, std::string_view(buffer.data(), got));
      got = std::fread(buffer.data(), 1, buffer.size(), in.get());
    }
    ok = !std::ferror(in.get()) && ColourFinish(c);
  }
  // A full disk may only show when the buffered rest is written out.
  if (std::fclose(out.release()) != 0) ok = false;
  return ok;
}

}  // namespace

int RunChromex(const std::string& dir, const ColourSource& draw_colour,
               std::ostream& screen) {
  bool ok = false;
  try {
    ok = CopyColoured(dir, draw_colour);
  } catch (...) {
    // Out of memory or a broken colour source: same outcome as any failure.
    ok = false;
  }
  if (!ok) ShowHelp(screen);
  return 0;
}

}  // namespace chromex

// Splitting drop-file bytes into lines (the rules are in droplines.cpp's
// opening comment), shared by the readers and by the pure parsers' callers.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace dropfiles {

constexpr size_t kMaxDropLineLength = 4096;
constexpr char kCtrlZ = 26;

// Splits bytes into lines as they arrive, keeping memory bounded by the line
// count and the line length whatever the file holds.
class LineSplitter {
 public:
  LineSplitter(size_t max_lines, bool strip) : max_lines_(max_lines), strip_(strip) {}

  // Returns false once max_lines lines are complete: the rest is not wanted.
  bool Feed(std::string_view piece) {
    for (char c : piece) {
      if (lines_.size() >= max_lines_) return false;
      if (c == '\n' && after_cr_) {
        after_cr_ = false;
        continue;
      }
      after_cr_ = c == '\r';
      if (c == '\n' || c == '\r') {
        FlushCtrlZ();
        EndLine();
      } else if (c == kCtrlZ) {
        ++pending_ctrl_z_;
      } else {
        FlushCtrlZ();
        Append(c);
      }
    }
    return lines_.size() < max_lines_;
  }

  std::vector<std::string> Finish() {
    pending_ctrl_z_ = 0;  // trailing Ctrl-Z: end of file, not data
    if (started_ && lines_.size() < max_lines_) EndLine();
    return std::move(lines_);
  }

 private:
  void Append(char c) {
    started_ = true;
    if (strip_ && c == ' ' && current_.empty()) return;
    if (current_.size() < kMaxDropLineLength) current_.push_back(c);
  }

  // Ctrl-Z bytes followed by more data were data after all.
  void FlushCtrlZ() {
    if (pending_ctrl_z_ == 0) return;
    started_ = true;
    const size_t room = kMaxDropLineLength - current_.size();
    current_.append(std::min(pending_ctrl_z_, room), kCtrlZ);
    pending_ctrl_z_ = 0;
  }

  void EndLine() {
    lines_.push_back(strip_ ? core::TrimRight(current_) : current_);
    current_.clear();
    started_ = false;
  }

  size_t max_lines_;
  bool strip_;
  std::vector<std::string> lines_;
  std::string current_;
  bool started_ = false;  // the current line has at least one byte
  bool after_cr_ = false;
  size_t pending_ctrl_z_ = 0;
};

}  // namespace dropfiles

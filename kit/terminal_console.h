// The local console on a real terminal (stdin/stdout, or a terminal device):
// the screen model keeps the PC screen, and every change to it is drawn on the
// terminal in UTF-8 with the same cursor, colours and scroll region.
//
// The terminal may have any size (TIOCGWINSZ, asked again when it changes):
// the door window keeps its rows 1-23 and columns 1-80, the status lines
// take the rows below it that exist (on 24 rows the one PreferStatusRow
// names), and a smaller terminal shows the part that fits, never wrapped.
//
// A terminal nobody reads never holds the door: output it cannot take within
// a second is dropped, nothing more is waited for, and the whole screen is
// drawn again from the model once it has room.
#pragma once

#include <signal.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/console.h"
#include "kit/model_console.h"
#include "kit/screen_model.h"

namespace kit {

class TerminalConsole : public ModelConsole, private ScreenObserver {
 public:
  // Neither descriptor is closed by the console; a negative one means none.
  // The input is put in raw mode while it is a terminal. A terminal smaller
  // than 80x24 is told on err_fd, once.
  TerminalConsole(int in_fd, int out_fd, int err_fd = 2);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void Write(std::string_view cp437) override;
  void MoveCursor(int row, int col) override;
  void ShowCursor(bool shown) override;
  void SetColour(int fg, int bg) override;
  void NewLine() override;
  void ClearRows(int first, int last) override;
  void ScrollWholeScreen(bool whole) override;
  void PutCells(int row, int col, std::string_view cp437, int attribute) override;
  void Beep() override;
  std::optional<std::string> ReadKey() override;
  // $SHELL -i (else /bin/sh) on the terminal in its own modes, with the whole
  // screen drawn again afterwards; nothing unless both descriptors are a
  // terminal.
  void RunShell() override;
  void PreferStatusRow(int row) override;
  // -1 once the keyboard has reached its end or failed.
  int InputFd() const override { return in_fd_; }
  void Flush() override;
  // The keyboard has ended or the terminal has hung up.
  bool TerminalGone() const override { return keyboard_ended_ || output_failed_; }

 private:
  void OnPut(int row, int col, unsigned char ch, int attribute) override;
  void OnScroll(int top, int bottom, int attribute) override;
  void OnErase(int row, int first_col, int last_col, int attribute) override;

  // Brings the terminal's region, cursor and cursor visibility to the model's;
  // what was drawn leaves at the next Flush, or at once past a few KiB.
  void Sync();
  // Draws every cell of the model on a terminal that shows something else.
  void Redraw();
  // Draws one row of the model where the terminal shows it.
  void DrawRow(int row);
  // Asks the terminal's size; true when it changed.
  bool QuerySize();
  // The terminal row that shows a row of the model; 0 for none.
  int TerminalRow(int row) const;
  // The last column of the model the terminal shows.
  int LastColumn() const;
  // True when the terminal shows rows top..bottom at their own places, so a
  // scroll of them can be the terminal's own.
  bool ShowsInPlace(int top, int bottom) const;
  void GoTo(int row, int col);
  void UseAttribute(int attribute);
  void UseRegion(int top, int bottom);
  void ReadInput();

  int in_fd_;
  int out_fd_;
  int err_fd_;
  // The terminal's size; 80x25 until it answers.
  int rows_ = ScreenModel::kRows;
  int cols_ = ScreenModel::kCols;
  int status_row_ = 24;
  // Told again once the terminal is given back when it is also err_fd.
  std::string size_warning_;
  // SIGWINCH's handler before this console's, to be put back.
  bool winch_caught_ = false;
  struct sigaction old_winch_ {};
  // The descriptor put in raw mode, to be given back; -1 for none.
  int raw_fd_ = -1;
  // Where output goes: a non-blocking descriptor of the console's own when
  // one can be had (write_blocking_ false), else out_fd_ itself.
  int write_fd_ = -1;
  bool own_write_fd_ = false;
  bool write_blocking_ = false;
  bool keyboard_ended_ = false;
  bool output_failed_ = false;
  // Output was dropped: the terminal shows something else than the model.
  bool behind_ = false;
  bool flushing_ = false;
  std::string out_;
  // What the terminal is known to show; 0 or -1 for not known.
  int term_row_ = 0;
  int term_col_ = 0;
  int term_attribute_ = -1;
  int term_top_ = 0;
  int term_bottom_ = 0;
  int term_cursor_visible_ = -1;
};

// The console of the BBS machine on a terminal.
std::unique_ptr<LocalConsole> MakeTerminalConsole(int in_fd, int out_fd);

}  // namespace kit

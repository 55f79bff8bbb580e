// The terminal's size as the console needs it: 80 columns and the screen's
// rows at least. A terminal that is smaller is asked once per row count to
// resize itself (ESC [8;rows;80t, which xterm-like terminals may honour);
// until it is large enough the console shows one centred line asking for
// the size. The size is read when the console starts, when the window
// changes (SIGWINCH) and after a resume.
#pragma once

#include <string>

namespace zr::platform {

// The text shown while the terminal is too small.
std::string TooSmallText(int rows);

class SizeWatch {
 public:
  struct Look {
    bool changed = false;       // the terminal's size is not what it was
    bool large_again = false;   // it was too small and is large enough now
    bool small = false;         // it is too small for the screen
    std::string ask;            // bytes to send: the resize request, or empty
  };

  // Reads the size of the terminal fd for a screen of `rows` rows.
  Look Check(int fd, int rows);
  // The bytes that show the too-small notice for `rows` rows, centred on
  // the terminal; empty when it is shown already.
  std::string Notice(int rows);
  // The notice is no longer on the terminal (the screen was drawn over it).
  void NoticeGone() { notice_shown_ = false; }

  bool too_small() const { return too_small_; }
  bool notice_shown() const { return notice_shown_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }

 private:
  int columns_ = 80;
  int rows_ = 25;
  bool too_small_ = false;
  bool notice_shown_ = false;
  int asked_rows_ = 0;  // the rows the terminal was last asked to resize to
};

}  // namespace zr::platform

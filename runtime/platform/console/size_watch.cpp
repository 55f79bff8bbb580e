/*
 * Check stores the terminal's size and compares each new reading with it; Notice centres its line
 * by that stored size, so Check has to run first.
 */
#include "runtime/platform/console/size_watch.h"

#include <sys/ioctl.h>

#include "runtime/platform/console.h"

namespace zr::platform {

std::string TooSmallText(int rows) {
  return "Please make the terminal at least 80 columns by " + std::to_string(rows) + " lines";
}

SizeWatch::Look SizeWatch::Check(int fd, int rows) {
  Look look;
  struct winsize ws;
  // A failed or zero reading keeps the last known size, 80 by 25 at first.
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    if (ws.ws_col != columns_ || ws.ws_row != rows_) {
      columns_ = ws.ws_col;
      rows_ = ws.ws_row;
      look.changed = true;
      notice_shown_ = false;
    }
  }
  look.small = columns_ < kScreenColumns || rows_ < rows;
  if (look.small && asked_rows_ != rows) {
    asked_rows_ = rows;
    look.ask = "\x1b[8;" + std::to_string(rows) + ";80t";
  }
  // Needs the previous too_small_, so it comes before the update below.
  look.large_again = !look.small && too_small_;
  too_small_ = look.small;
  return look;
}

std::string SizeWatch::Notice(int rows) {
  if (notice_shown_) return std::string();
  notice_shown_ = true;
  std::string text = TooSmallText(rows);
  if (static_cast<int>(text.size()) > columns_) text.resize(static_cast<size_t>(columns_));
  // The 56-character text for 25 rows starts at column 3 on 60 columns; on 40 it is cut and starts
  // at column 1.
  const int column = (columns_ - static_cast<int>(text.size())) / 2 + 1;
  const int row = (rows_ + 1) / 2;
  return "\x1b[0m\x1b[H\x1b[2J\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H" +
         text;
}

}  // namespace zr::platform

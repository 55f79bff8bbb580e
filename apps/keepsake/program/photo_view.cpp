/*
 * Steps through the photos named in an item's memo, inside one window that stays open until Esc.
 * Show owns the window and the key loop; Draw repaints the picture area and status line for one
 * photo and hands over to DrawProblem when the file cannot be decoded. Text goes through the
 * window, but the image is drawn by the console over the window's cells. The two are therefore
 * shown and cleared separately, and the order of these calls matters.
 */
#include "apps/keepsake/program/photo_view.h"

#include <algorithm>
#include <vector>

#include "apps/catalogue/field_values.h"
#include "apps/photos/photo_links.h"
#include "runtime/fields/picture.h"
#include "runtime/platform/cp437.h"
#include "runtime/platform/image/image_file.h"

namespace zr::keepsake {

using catalogue::Field;
using catalogue::ItemRecord;
using catalogue::MemoText;
using catalogue::PlainFieldValue;

namespace key = screen::key;

namespace {

// Converts byte by byte, since one CP437 character can become several bytes of UTF-8.
std::string Utf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) platform::AppendCp437AsUtf8(static_cast<uint8_t>(c), &out);
  return out;
}

std::string Cut(std::string text, size_t width) {
  if (text.size() > width) text.resize(width);
  return text;
}

// The view's rows: the title line, the picture area, the status line.
constexpr int kAreaFirstRow = 3;

}  // namespace

void PhotoView::Show(std::string_view data_dir, const ItemRecord& record, const MemoText& memo) {
  const std::vector<std::string> names = photos::PhotoNames(memo);
  if (names.empty()) {
    keyboard_.Beep(2);
    fields::MessageBox(context_, "", kNoPhotosText, 4);
    return;
  }
  // The frame lies outside the window's own cells. On an 80 by 25 screen the inside is 78 by 23,
  // starting at column 2, row 2, and the frame takes the outermost cells.
  const int width = screen_.columns() - 2;
  const int height = screen_.rows() - 2;
  screen::Window* window = screen_.WinCreate({.column = 2,
                                              .row = 2,
                                              .width = width,
                                              .height = height,
                                              .fill_attribute = kPhotoAreaAttribute,
                                              .border_attribute = kPhotoFrameAttribute,
                                              .border = screen::kSingleFrame,
                                              .title_position = 1,
                                              .title = " Photos "});
  if (window == nullptr) return;
  std::string title = PlainFieldValue(record, Field::kTypeOfItem);
  const std::string description = PlainFieldValue(record, Field::kDescription);
  // The dash appears when both parts have text; an item without a type shows its description
  // alone.
  if (!description.empty()) title += (title.empty() ? "" : " - ") + description;
  screen_.WinWrite(fields::LiteralText(Cut(" " + title, static_cast<size_t>(width))),
                   kPhotoTitleAttribute, 1, 1, window);
  screen_.WinSetOpen(window, true);

  size_t current = 0;
  Draw(window, data_dir, names, current);
  while (true) {
    while (!keyboard_.KbdPoll()) {
    }
    const uint8_t k = keyboard_.KbdRead();
    const bool extended = keyboard_.extended() != 0;
    // Stays equal to current unless a key moves the choice, and that equality is how a step past
    // either end is noticed below.
    size_t next = current;
    if (!extended && k == key::kEsc) break;
    if (extended) {
      switch (k) {
        case key::kRight:
        case key::kDown:
        case key::kPgDn:
          if (current + 1 < names.size()) next = current + 1;
          break;
        case key::kLeft:
        case key::kUp:
        case key::kPgUp:
          if (current > 0) next = current - 1;
          break;
        case key::kHome:
          next = 0;
          break;
        case key::kEnd:
          next = names.size() - 1;
          break;
        default:
          break;
      }
    }
    if (next == current) {
      // Home and End on the photo already shown stay silent, while steps past an end and unknown
      // extended keys beep. Other plain keys are ignored.
      if (extended && k != key::kHome && k != key::kEnd) keyboard_.Beep(2);
      continue;
    }
    current = next;
    Draw(window, data_dir, names, current);
  }
  // The image is not part of the window's contents, so it is cleared before the window is removed.
  screen_.console().ClearImage();
  screen_.WinDispose(window);
}

void PhotoView::Draw(screen::Window* window, std::string_view data_dir,
                     const std::vector<std::string>& names, size_t i) {
  const int width = window->width;
  const int height = window->height;
  // The picture area and the status line start blank.
  for (int row = kAreaFirstRow - 1; row <= height; ++row) {
    screen_.WinWrite(std::string(static_cast<size_t>(width), ' '), kPhotoAreaAttribute, 1, row,
                     window);
  }
  const std::string& name = names[i];
  const std::string left = " Photo " + std::to_string(i + 1) + " of " +
                           std::to_string(names.size()) + "  " + name;
  const std::string right = "\x1b\x1a Step   Esc Back ";
  // The name gives way to the key hints, which take 19 cells: in a window 78 wide, the left part
  // is cut or padded to 59.
  std::string status = Cut(left, static_cast<size_t>(width) - right.size());
  status.resize(static_cast<size_t>(width) - right.size(), ' ');
  status += right;
  screen_.WinWrite(fields::LiteralText(status), kPhotoStatusAttribute, 1, height, window);

  // The area is given in screen coordinates. For a window at row 2 with 23 rows, it starts at
  // screen row 4 and is 20 rows high, which leaves out the title, the blank row below it and the
  // status line.
  const platform::ImageArea area{window->column, window->row + kAreaFirstRow - 1, width,
                                 height - kAreaFirstRow};
  platform::ImagePixels pixels;
  std::string reason;
  const std::string path = photos::PhotoPath(data_dir, name);
  if (!platform::DecodeImageFile(path, &pixels, &reason)) {
    // Compares the decoder's exact wording; if that text changes, its own reason is shown instead
    // of this one.
    if (reason == "cannot open the file") reason = "no such file in the PHOTOS folder";
    // The previous photo would otherwise still cover the cells where the box is drawn.
    screen_.console().ClearImage();
    DrawProblem(window, name, reason);
    return;
  }
  // The cells go out first, so that the image comes to lie on top of them.
  screen_.WinShow(window);
  screen_.console().ShowImage(pixels, area, Utf8(name));
}

void PhotoView::DrawProblem(screen::Window* window, const std::string& name,
                            const std::string& reason) {
  const int width = window->width;
  const int height = window->height;
  std::vector<std::string> lines = {"Cannot show the photo " + name, Utf8(reason)};
  size_t inner = 0;
  for (std::string& line : lines) {
    // Leaves room for the box's borders and inner spaces and a column on either side. At width 78
    // a line keeps at most 72 characters, so the box is at most 76 wide and starts at column 2.
    line = Cut(line, static_cast<size_t>(width) - 6);
    inner = std::max(inner, line.size());
  }
  const int box_width = static_cast<int>(inner) + 4;
  const int column = (width - box_width) / 2 + 1;
  // The box is four rows high: two borders and two lines. With 23 rows it starts at row 11,
  // leaving 8 rows of the picture area above it and 8 below.
  int row = kAreaFirstRow + (height - kAreaFirstRow - 4) / 2;
  auto frame = [&](uint8_t left, uint8_t fill, uint8_t right) {
    std::string s(1, static_cast<char>(left));
    s.append(static_cast<size_t>(box_width) - 2, static_cast<char>(fill));
    s.push_back(static_cast<char>(right));
    return s;
  };
  screen_.WinWrite(fields::LiteralText(frame(218, 196, 191)), kPhotoProblemAttribute, column, row++,
                   window);
  for (const std::string& line : lines) {
    std::string s = "\xb3 " + line;
    s.resize(static_cast<size_t>(box_width) - 1, ' ');
    s += "\xb3";
    screen_.WinWrite(fields::LiteralText(s), kPhotoProblemAttribute, column, row++, window);
  }
  screen_.WinWrite(fields::LiteralText(frame(192, 196, 217)), kPhotoProblemAttribute, column, row,
                   window);
  screen_.WinShow(window);
}

}  // namespace zr::keepsake

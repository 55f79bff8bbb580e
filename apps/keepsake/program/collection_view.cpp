/*
 * Fits text into fixed columns, draws proportion bars out of block characters and shows how far a
 * long pass has come. Help for a window first sets the manual's page and then shows the help
 * window, because the page has to be chosen before the manual is opened from there. The progress
 * hint follows the life of its object: Progress puts it up, the destructor takes it down.
 */
#include "apps/keepsake/program/collection_view.h"

#include <algorithm>
#include <cmath>

#include "runtime/fields/dialogs.h"
#include "runtime/fields/picture.h"

namespace zr::keepsake {

std::string FitLeft(std::string_view text, int width) {
  std::string out(text.substr(0, static_cast<size_t>(std::max(width, 0))));
  out.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return out;
}

std::string FitRight(std::string_view text, int width) {
  if (width <= 0) return std::string();
  if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, width));
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + std::string(text);
}

std::string Bar(double fraction, int width) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  // Counts in half cells so that a cell can be half filled. A fraction of 0.25 over 10 cells gives
  // 5 halves: two full blocks, one half block and seven light ones.
  const int halves = static_cast<int>(std::lround(fraction * width * 2));
  std::string out;
  for (int i = 0; i < width; ++i) {
    const int left = halves - 2 * i;
    out.push_back(static_cast<char>(left >= 2 ? 0xDB : left == 1 ? 0xDD : 0xB0));
  }
  return out;
}

namespace {

// Points the manual at the page whose text holds heading, so that the next
// opening shows it. Reads the manual's tables first when it is only opened.
void PointManualAt(manual::Manual& manual, std::string_view heading) {
  if (!manual.Available() || manual.viewer_open()) return;
  if (!manual.Load("")) return;
  const int pages = manual.tables().page_count();
  for (int page = 1; page <= pages; ++page) {
    bool found = false;
    manual.ReadPage(
        page, 2,
        [&](int64_t, const std::string& line) {
          found = line.find(heading) != std::string::npos;
          return !found;
        },
        nullptr);
    if (found) {
      manual.view().page = page;
      manual.view().scroll = 1;
      return;
    }
  }
}

}  // namespace

void PointManualAtCollection(manual::Manual& manual) {
  PointManualAt(manual, kCollectionManualHeading);
}

void CollectionHelp(const CollectionView& view, int window_id) {
  PointManualAtCollection(view.manual);
  screen::Window* help = view.help_file.window(window_id);
  if (help != nullptr) view.context.screen.WinToFront(help);
  fields::ContextHelp(view.context, help);
}

PassProgressHint::PassProgressHint(const CollectionView& view, std::string text)
    : view_(view), text_(std::move(text)), gate_(view.clock) {}

PassProgressHint::~PassProgressHint() {
  if (shown_) view_.context.screen.HintShow(nullptr, "");
}

void PassProgressHint::Progress(int64_t done, int64_t total) {
  if (!gate_.Due()) return;
  // A pass with nothing to do counts as finished, which also avoids dividing by zero.
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
  view_.context.screen.HintShow(nullptr, text_ + " " + std::to_string(percent) + "%");
  view_.context.screen.console().Present();
  // Lets the destructor leave the hint row alone when this object wrote nothing there.
  shown_ = true;
}

}  // namespace zr::keepsake

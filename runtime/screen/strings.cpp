/*
 * Builds new strings from the views it is given, for laying out fixed-width fields and rows. The
 * routines that fill up to a width share one limit on it and compare lengths before subtracting,
 * because sizes are unsigned. Only the space character counts as blank, so tabs stay.
 */
#include "runtime/screen/strings.h"

#include <algorithm>

namespace zr::screen {
namespace {

constexpr char kBlank = ' ';

// Width held to what a text can hold.
size_t TextWidthLimit(int w) {
  // Gives 0 for -4 and 255 for 300; a negative width converted directly to size_t would become
  // huge.
  return static_cast<size_t>(std::clamp(w, 0, kMaxText));
}

}  // namespace

std::string StrRepeat(int n, char c) { return std::string(TextWidthLimit(n), c); }

std::string StrNoSpaces(std::string_view t) {
  std::string out;
  out.reserve(t.size());
  for (char c : t) {
    if (c != kBlank) out += c;
  }
  return out;
}

std::string StrTrimRight(std::string_view t) {
  const size_t end = t.find_last_not_of(kBlank);
  return end == std::string_view::npos ? std::string() : std::string(t.substr(0, end + 1));
}

std::string StrTrimLeft(std::string_view t) {
  // The npos case needs its own branch, since substr throws when it starts past the end.
  const size_t start = t.find_first_not_of(kBlank);
  return start == std::string_view::npos ? std::string() : std::string(t.substr(start));
}

std::string StrPad(std::string_view t, int w, bool right) {
  const size_t width = TextWidthLimit(w);
  if (t.size() >= width) return std::string(t);
  const std::string blanks(width - t.size(), kBlank);
  return right ? std::string(t) + blanks : blanks + std::string(t);
}

std::string StrShortenMiddle(std::string_view t, int room) {
  if (room <= 0) return std::string();
  const size_t width = static_cast<size_t>(room);
  if (t.size() <= width) return std::string(t);
  constexpr std::string_view kGap = "...";
  // With room for 4 or fewer, the dots would leave no place for both ends, so just the last
  // characters are kept.
  if (width <= kGap.size() + 1) return std::string(t.substr(t.size() - width));
  // The head: the first path component with its "/" ("/home/"), at most
  // half the room.
  size_t head = t.find('/', t.front() == '/' ? 1 : 0);
  if (head != std::string_view::npos) ++head;
  if (head == std::string_view::npos || head > (width - kGap.size()) / 2) {
    head = (width - kGap.size()) / 2;
  }
  // "/home/user/projects/data/KEEPSAKE" in 24: the head "/home/" takes 6 and the dots 3, leaving
  // 15 for "s/data/KEEPSAKE". Cutting to its slash gives "/home/.../data/KEEPSAKE", 23 characters.
  const size_t tail_room = width - kGap.size() - head;
  std::string_view tail = t.substr(t.size() - tail_room);
  // Begin the end part on a component when that keeps more than a few
  // characters of it.
  const size_t slash = tail.find('/');
  if (slash != std::string_view::npos && slash > 0 && tail.size() - slash > 8) {
    tail.remove_prefix(slash);
  }
  return std::string(t.substr(0, head)) + std::string(kGap) + std::string(tail);
}

std::string StrCentre(std::string_view t, int w) {
  const size_t width = TextWidthLimit(w);
  if (t.size() >= width) return std::string(t);
  // 4 characters in a width of 7 get 1 blank before and 2 after.
  const size_t left = (width - t.size()) / 2;
  std::string out(left, kBlank);
  out += t;
  out.append(width - out.size(), kBlank);
  return out;
}

bool StrIsBlank(std::string_view t) { return t.find_first_not_of(kBlank) == std::string_view::npos; }

std::string StrInsertLead(char c, std::string_view t) {
  std::string out(t);
  // With "-", " 45" becomes " -45"; the result is one longer than t.
  const size_t at = t.find_first_not_of(kBlank);
  out.insert(at == std::string_view::npos ? out.size() : at, 1, c);
  return out;
}

}  // namespace zr::screen

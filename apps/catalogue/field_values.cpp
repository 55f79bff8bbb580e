/*
 * Turns outside text into stored field values and memo lines, and back. StoreFieldValue picks the
 * rule by field type and writes to the record only after the value has passed, so a refusal leaves
 * the record as it was. StoreMemoLines instead writes as it wraps and blanks the memo if the text
 * proves too long. The Plain functions undo the padding and put the date's slashes back.
 */
#include "apps/catalogue/field_values.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "runtime/screen/keyboard.h"

namespace zr::catalogue {

namespace {

std::string_view TrimRight(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

std::string_view Trim(std::string_view t) {
  t = TrimRight(t);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  return t;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a plain whole number into its stored form (right-aligned in width).
bool StoredNumber(std::string_view text, int width, std::string* stored, std::string* reason) {
  std::string_view t = Trim(text);
  if (t.empty()) {
    *stored = std::string(width - 1, ' ') + "0";
    return true;
  }
  bool negative = false;
  if (t.front() == '-' || t.front() == '+') {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  const size_t point = t.find('.');
  std::string_view whole = t.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : t.substr(point + 1);
  // all_of is true for an empty part, so "5." and ".0" pass; the last condition refuses a lone
  // point or sign.
  const bool digits_ok = std::all_of(whole.begin(), whole.end(), IsDigit) &&
                         std::all_of(fraction.begin(), fraction.end(), IsDigit) &&
                         (!whole.empty() || !fraction.empty());
  if (!digits_ok) {
    *reason = "not a number";
    return false;
  }
  // "12.00" goes on as 12, while "12.50" is refused and not rounded.
  if (std::any_of(fraction.begin(), fraction.end(), [](char c) { return c != '0'; })) {
    *reason = "has decimals; the field holds whole numbers";
    return false;
  }
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  // ".00" has no whole part and becomes 0; "-0" loses its sign below, so zero has one stored form.
  if (whole.empty()) whole = "0";
  if (whole == "0") negative = false;
  std::string digits;
  if (negative) digits.push_back('-');
  digits.append(whole);
  // The sign takes a place: in a width of 10, -999999999 just fits and -1000000000 does not.
  // Leading zeros are already gone and do not count.
  if (static_cast<int>(digits.size()) > width) {
    *reason = "number does not fit (-999999999 to 9999999999)";
    return false;
  }
  *stored = std::string(width - digits.size(), ' ') + digits;
  return true;
}

bool StoredDate(std::string_view text, std::string* stored, std::string* reason) {
  if (Trim(text).empty()) {
    *stored = std::string(8, ' ');
    return true;
  }
  if (text.size() == 8 && std::all_of(text.begin(), text.end(), IsDigit)) {
    *stored = std::string(text);
    return true;
  }
  std::string t(text);
  // Padding lets a date stop early: "12/25/" is stored as "1225" and four spaces. "1/2/2003" is
  // still refused, as its third character is no slash. Longer text fails the size check, even if
  // only by a trailing space.
  if (t.size() < 10) t.resize(10, ' ');
  bool ok = t.size() == 10 && t[2] == '/' && t[5] == '/';
  std::string positions;
  for (size_t i = 0; ok && i < t.size(); ++i) {
    if (i == 2 || i == 5) continue;
    if (!IsDigit(t[i]) && t[i] != ' ') ok = false;
    positions.push_back(t[i]);
  }
  if (!ok) {
    *reason = "malformed date (expected ##/##/####)";
    return false;
  }
  *stored = positions;
  return true;
}

}  // namespace

bool StoreFieldValue(Field f, std::string_view text, ItemRecord* record, std::string* reason) {
  const FieldInfo& info = InfoOf(f);
  std::string stored;
  if (info.type == 'N') {
    // The date is also of type C, so its branch must come before the general one.
    if (!StoredNumber(text, info.length, &stored, reason)) return false;
  } else if (info.type == 'C' && f == Field::kDatePurchased) {
    if (!StoredDate(text, &stored, reason)) return false;
  } else if (info.type == 'C') {
    // Only trailing spaces go, and before the length check, so padding never makes a value too
    // long; leading spaces are kept.
    const std::string_view t = TrimRight(text);
    if (static_cast<int>(t.size()) > info.length) {
      *reason = "too long (" + std::to_string(t.size()) + " characters, at most " +
                std::to_string(info.length) + ")";
      return false;
    }
    // The text goes in as it stands (upper case for a "U" picture), without
    // a copy of its own.
    if (info.picture.find('U') != std::string_view::npos) {
      record->SetText(f, screen::UpperCaseText(t));
    } else {
      record->SetText(f, t);
    }
    return true;
  } else {
    *reason = "not a text field";
    return false;
  }
  record->SetText(f, stored);
  return true;
}

std::string PlainFieldValue(const ItemRecord& record, Field f) {
  const FieldInfo& info = InfoOf(f);
  const std::string text = record.Text(f);
  if (info.type == 'N') return std::string(Trim(text));
  if (f == Field::kDatePurchased) {
    if (Trim(text).empty()) return std::string();
    std::string shown;
    size_t next = 0;
    // Each # takes the next stored character and anything else is copied: with ##/##/####,
    // "12251999" gives "12/25/1999".
    for (char p : info.picture) {
      if (p == '#') {
        shown.push_back(next < text.size() ? text[next] : ' ');
        ++next;
      } else {
        shown.push_back(p);
      }
    }
    return shown;
  }
  return std::string(TrimRight(text));
}

bool StoreMemoLines(std::span<const std::string> lines, MemoText* memo, std::string* reason) {
  const int width = memo->shape().width;
  const int max_lines = memo->line_count();
  memo->Clear();
  int line = 0;       // memo lines produced so far
  int last_text = 0;  // the last of them that holds text
  // Lines past the end are counted but not stored, so the message can give the full number needed.
  auto put = [&](std::string_view chars) {
    ++line;
    if (chars.empty()) return;
    last_text = line;
    if (line <= max_lines) memo->SetLine(line, chars);
  };
  for (const std::string& source : lines) {
    std::string_view rest = TrimRight(source);
    // A blank source line still takes up a memo line.
    if (rest.empty()) put(rest);
    while (!rest.empty()) {
      if (static_cast<int>(rest.size()) <= width) {
        put(rest);
        break;
      }
      // Wrap at the last space that leaves at most width characters.
      const size_t cut = rest.substr(0, width + 1).rfind(' ');
      // The search covers one character more than the width, so at width 30 a word ending exactly
      // at character 30 stays whole. When only spaces precede the cut, wrapping would give an
      // empty line, so the text is cut at the width instead.
      if (cut == std::string_view::npos || TrimRight(rest.substr(0, cut)).empty()) {
        put(rest.substr(0, width));
        rest = rest.substr(width);
      } else {
        put(TrimRight(rest.substr(0, cut)));
        // Drops only the space at the cut. The source has no trailing spaces, so what remains ends
        // in text and is never blank.
        rest = rest.substr(cut + 1);
      }
    }
  }
  // Compares the last line with text, not the lines produced, so blank lines at the end may run
  // over the limit.
  if (last_text > max_lines) {
    memo->Clear();
    *reason = "memo too long (" + std::to_string(last_text) + " lines of " + std::to_string(width) +
              ", at most " + std::to_string(max_lines) + ")";
    return false;
  }
  return true;
}

std::vector<std::string> PlainMemoLines(const MemoText& memo) {
  int last = 0;
  for (int k = 1; k <= memo.line_count(); ++k) {
    // Finds the last line with text first, so blank lines between texts are kept.
    if (!TrimRight(memo.Line(k)).empty()) last = k;
  }
  std::vector<std::string> lines;
  for (int k = 1; k <= last; ++k) lines.emplace_back(TrimRight(memo.Line(k)));
  return lines;
}

}  // namespace zr::catalogue

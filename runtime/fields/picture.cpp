/*
 * Turns a field's value and its picture into the text shown on the screen or printed. ShowField
 * writes what ShowFieldText returns: blanks for a hidden field, the value itself, or the result of
 * FormatValue, which runs the optional consistency check, expands the picture and cuts a part from
 * FormatUnderExpanded's text. Printing takes a separate path through OutputFormat, which places
 * the value's characters without reading them as a number. The measuring functions count
 * characters, so they need a picture that is already expanded. Decimal and thousands characters
 * come from the field state.
 */
#include "runtime/fields/picture.h"

#include <algorithm>

#include "runtime/screen/text.h"
#include "runtime/screen/video.h"

namespace zr::fields {
namespace {

// Limits the whole expansion, while kMaxRepeat limits one count: "255X255X" passes both counts,
// grows to 510 characters and is cut to 255.
constexpr size_t kMaxExpanded = 255;
constexpr int kMaxRepeat = 255;
constexpr int kMaxFillWidth = 254;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// The part of text from position first (from 1) of the given length, as far
// as the text reaches; the whole text when length is 0 or less.
std::string Slice(std::string_view text, int first, int length) {
  if (length <= 0) return std::string(text);
  const size_t from = static_cast<size_t>(std::max(first, 1) - 1);
  // substr throws when the start lies beyond the end, so a part that begins past the text is
  // answered here with an empty one.
  if (from >= text.size()) return {};
  return std::string(text.substr(from, static_cast<size_t>(length)));
}

// Inserts c before the first non-blank character of text (at its end when
// it is all blank).
void InsertLead(std::string* text, char c) { *text = screen::StrInsertLead(c, *text); }

}  // namespace

bool IsTemplateCharacter(char c) { return Contains(kTemplateCharacters, c); }

std::string ExpandPicture(std::string_view picture) {
  picture = picture.substr(0, std::min(picture.size(), kPictureLength));
  std::string out;
  size_t i = 0;
  while (i < picture.size()) {
    if (!IsDigit(picture[i])) {
      out.push_back(picture[i++]);
      continue;
    }
    int n = 0;
    while (i < picture.size() && IsDigit(picture[i])) {
      // The count sticks at 256, so a long run of digits cannot overflow the int and still fails
      // the range test below.
      n = std::min(n * 10 + (picture[i] - '0'), kMaxRepeat + 1);
      ++i;
    }
    // One bad count replaces the whole picture, including what was already expanded. Callers get
    // no error: "BAD PIC" is then used like any picture, with A and B as its two template
    // positions.
    if (n == 0 || n > kMaxRepeat) return std::string(kBadPicture);
    if (i < picture.size()) out.append(static_cast<size_t>(n), picture[i++]);
  }
  // The cut comes before the trim, so spaces that the cut leaves at the end are removed too.
  if (out.size() > kMaxExpanded) out.resize(kMaxExpanded);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

int PictureWidth(std::string_view expanded) { return static_cast<int>(expanded.size()); }

int TemplateCount(std::string_view expanded, char type, char decimal_separator) {
  int n = static_cast<int>(std::count_if(expanded.begin(), expanded.end(), IsTemplateCharacter));
  // A stored number contains its decimal character, a stored character value has no literals:
  // "7#.2#" counts 10 for 'N' and 9 for 'C'.
  if (type == 'N' && Contains(expanded, decimal_separator)) ++n;
  return n;
}

int PictureDecimals(std::string_view expanded, char decimal_separator) {
  const size_t at = expanded.find(decimal_separator);
  if (at == std::string_view::npos) return 0;
  return static_cast<int>(expanded.size() - at - 1);
}

bool ParseMemoPicture(std::string_view picture, MemoPicture* memo) {
  const size_t star = picture.find('*');
  if (star == std::string_view::npos) return false;
  std::string line(picture.substr(0, star));
  // The width is written without a character, so X is supplied: "30" becomes "30X". With nothing
  // before the star the line picture is a single X.
  line.push_back('X');
  memo->line_picture = ExpandPicture(line);
  memo->width = PictureWidth(memo->line_picture);
  memo->lines = std::max(0, screen::StrToInt(picture.substr(star + 1)));
  return true;
}

bool IsShownRaw(std::string_view expanded, char type) {
  if (type == 'N') return !Contains(expanded, 'Z');
  return std::all_of(expanded.begin(), expanded.end(),
                     [](char c) { return IsTemplateCharacter(c) || IsDigit(c); });
}

std::string FormatValue(const FieldState& fields, std::string_view value, char type, int first,
                        int length, std::string_view picture) {
  // The result is ignored on purpose of display: a mismatch is only reported, and the value is
  // formatted all the same.
  CheckFieldPicture(fields, value, type, picture);
  return Slice(FormatUnderExpanded(fields, value, type, ExpandPicture(picture)), first, length);
}

std::string FormatUnderExpanded(const FieldState& fields, std::string_view value, char type,
                                std::string_view expanded) {
  const int width = PictureWidth(expanded);
  const char decimal = fields.dates.decimal_separator();
  std::string shown;
  if (type == 'N') {
    const double number = screen::StrToReal(value, decimal);
    const std::string canonical =
        screen::RealToStr(number, width, PictureDecimals(expanded, decimal), decimal);
    // A number must be stored exactly as the picture would write it. "   3.5" under "4#.2#" is
    // written again as "   3.50", so it shows "ERR".
    if (canonical != value) {
      fields.Beep(1);
      shown = "ERR";
    } else if (Contains(expanded, 'Z') && number == 0.0) {
      shown.assign(static_cast<size_t>(width), ' ');
    } else {
      shown = canonical;
    }
  } else if (fields.blank_display && screen::StrIsBlank(value)) {
    shown.assign(static_cast<size_t>(width), ' ');
  } else {
    // Index into the value; it advances at template positions only, because literals are not
    // stored. It may run past the end, which yields spaces.
    size_t next = 0;
    for (char p : expanded) {
      if (IsTemplateCharacter(p)) {
        shown.push_back(next < value.size() ? value[next] : ' ');
        ++next;
      } else {
        shown.push_back(p);
      }
    }
  }
  return shown;
}

std::string ShowFieldText(const FieldState& fields, std::string_view value, char type,
                          std::string_view picture, int first, int length) {
  // The search is made in the picture as given. After expansion a bad repeat count would read "BAD
  // PIC", whose B would hide the field.
  if (Contains(picture.substr(0, std::min(picture.size(), kPictureLength)), 'B')) {
    return std::string(value.size(), ' ');
  }
  if (IsShownRaw(ExpandPicture(picture), type)) return Slice(value, first, length);
  return FormatValue(fields, value, type, first, length, picture);
}

std::string LiteralText(std::string_view text) { return screen::LiteralText(text); }

void ShowField(const FieldState& fields, screen::Screen& screen, int column, int row,
               std::string_view value, char type, std::string_view picture, int first, int length,
               uint8_t colour, screen::Window* window) {
  const uint8_t attribute = colour == 0 ? fields.field_colour : colour == 255 ? 0 : colour;
  // The part is cut before the text is coded, since first and length count shown characters.
  screen.WinWrite(LiteralText(ShowFieldText(fields, value, type, picture, first, length)),
                  attribute, column, row, window);
}

std::string OutputFormat(const FieldState& fields, std::string_view value_in,
                         std::string_view picture, int width, char alignment, char type) {
  const char decimal = fields.dates.decimal_separator();
  const char thousands = fields.dates.thousands_separator();
  std::string value(value_in);
  std::string pic = picture.empty() ? std::string(static_cast<size_t>(std::max(width, 1)), 'X')
                                    : ExpandPicture(picture);
  bool cut_trailing = false;
  if (!pic.empty() && pic.front() == '<') {
    value = screen::StrTrimLeft(value);
    pic.erase(0, 1);
  }
  if (!pic.empty() && pic.back() == '>') {
    pic.pop_back();
    // Only noted here; the trim has to wait until the signs are placed, and it precedes the
    // alignment, which may pad again.
    cut_trailing = true;
  }

  std::string text;
  if (type == 'C') {
    if (alignment == 'F') {
      text = value;
    } else {
      size_t next = 0;
      for (char p : pic) {
        if (IsTemplateCharacter(p)) {
          text.push_back(next < value.size() ? value[next] : ' ');
          ++next;
        } else {
          text.push_back(p);
        }
      }
    }
  } else {
    const bool check_protect = Contains(pic, '*');
    const bool zero_fill = Contains(pic, '@');
    const bool dollar = Contains(pic, '$');
    // The dollar goes first, so that in "$-###" the minus becomes the front character and is
    // recognised as a sign place.
    if (dollar) pic.erase(pic.find('$'), 1);
    bool leading_sign = false, trailing_sign = false, show_plus = false;
    if (!pic.empty() && (pic.front() == '+' || pic.front() == '-')) {
      show_plus = pic.front() == '+';
      leading_sign = true;
      pic.erase(0, 1);
    }
    if (!pic.empty() && (pic.back() == '+' || pic.back() == '-')) {
      show_plus = pic.back() == '+';
      trailing_sign = true;
      pic.pop_back();
    }
    const size_t minus = value.find('-');
    const bool negative = minus != std::string::npos;
    // The minus is blanked before the fill, which stops at the first non-space, and is put back
    // later at the sign place. Without a sign place it stays in the value.
    if (negative && (leading_sign || trailing_sign)) value[minus] = ' ';
    if (check_protect || zero_fill) {
      const char fill = check_protect ? '*' : '0';
      for (char& c : value) {
        if (c != ' ') break;
        c = fill;
      }
    }
    // Separators need room: " 1234.50" (8) under "##,###.##" (9) gets its comma, while "  1234.50"
    // (9) does not. The dollar and signs are already out of the picture's length.
    const bool separators = value.size() < pic.size();
    size_t next = 0;
    bool written = false;
    for (char p : pic) {
      if (p == '#' || p == '*' || p == '@' || p == decimal) {
        const char c = next < value.size() ? value[next] : ' ';
        ++next;
        if (c != ' ') written = true;
        text.push_back(c);
      } else if (p == thousands) {
        if (separators) text.push_back(written || check_protect || zero_fill ? thousands : ' ');
      }
    }
    // Characters beyond the picture's places are appended, so no digit is lost: "123456" under
    // "###" stays whole.
    if (next < value.size()) text.append(value, next, std::string::npos);
    const bool signed_text = negative || show_plus;
    const char sign = negative ? '-' : '+';
    if (leading_sign) {
      if (signed_text) {
        InsertLead(&text, sign);
      } else {
        // The sign place takes one column even when no sign is shown, so amounts with and without
        // a sign keep the same length.
        text.insert(text.begin(), ' ');
      }
    }
    if (trailing_sign) text.push_back(signed_text ? sign : ' ');
    // Inserted last, so the dollar stands before a leading sign, as in "$-12".
    if (dollar) InsertLead(&text, '$');
  }

  if (cut_trailing) text = screen::StrTrimRight(text);

  switch (alignment) {
    case 'C': return screen::StrCentre(text, width);
    case 'R': return screen::StrPad(text, width, false);
    case 'L': return screen::StrPad(text, width, true);
    case 'F': {
      const char c = text.empty() ? ' ' : text.front();
      // The clamp also turns a negative width into 0, which would otherwise convert to a huge
      // length.
      return std::string(static_cast<size_t>(std::clamp(width, 0, kMaxFillWidth)), c);
    }
    default: return text;
  }
}

bool CheckFieldPicture(const FieldState& fields, std::string_view value, char type,
                       std::string_view picture) {
  if (!fields.check_field_pictures) return true;
  const int count =
      TemplateCount(ExpandPicture(picture), type, fields.dates.decimal_separator());
  if (static_cast<int>(value.size()) == count) return true;
  if (fields.show_check_line) {
    fields.show_check_line("Field / Picture MISMATCH.  Field Len =" +
                           screen::IntToStr(static_cast<int32_t>(value.size()), 0));
    fields.show_check_line("Picture Indicates Len =" + screen::IntToStr(count, 0));
    // The limit applies to the picture's count, not the value: 90 characters under "40X" are shown
    // alone and cut to 80, but under "10X" they are quoted whole.
    if (count > 37) {
      fields.show_check_line(value.substr(0, 80));
    } else {
      fields.show_check_line("\"" + std::string(value) + "\",\"" + std::string(picture) + "\"");
    }
  }
  return false;
}

}  // namespace zr::fields

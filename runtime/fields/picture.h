// Pictures: how a field's value is typed, shown and printed.
//
// A picture is a short text (at most 20 characters are used) made of
//   template characters  # Z A L U S X B   one typed character each;
//   repeat counts        digits n then a character: that character n times
//                        (1..255);
//   literals             any other character, shown as itself and skipped
//                        by the cursor.
// Pictures are always expanded before use ("10X" is ten X); a repeat count of
// 0 or above 255 expands to "BAD PIC". A memo picture "30*5" gives the line
// picture "30X" (width 30) and the number of lines on the form (5).
//
// The stored length of a field is its picture's template count; a numeric
// field ('N') stores its number right-aligned in the picture's width with the
// picture's decimals and the country's decimal character; a character field
// stores only the characters at template positions (literals are not
// stored).
//
// Type letters: 'C' character, 'N' numeric, 'M' memo. FormatValue and
// ShowField treat every letter other than 'N' as a character field;
// OutputFormat treats every letter other than 'C' as numeric.
#pragma once

#include <string>
#include <string_view>

#include "runtime/fields/field_state.h"
#include "runtime/screen/window.h"

namespace zr::fields {

inline constexpr std::string_view kBadPicture = "BAD PIC";
inline constexpr std::string_view kTemplateCharacters = "#ABLSUXZ";
// Pictures are copied into texts of this many characters before use.
inline constexpr size_t kPictureLength = 20;

bool IsTemplateCharacter(char c);

// The expanded picture: repeat counts written out, trailing spaces removed,
// at most 255 characters; "BAD PIC" for a repeat count of 0 or above 255.
// A count at the very end, with no character after it, adds nothing.
std::string ExpandPicture(std::string_view picture);

// Measures of an expanded picture.
int PictureWidth(std::string_view expanded);
// The characters in the template set, plus one for a numeric field ('N')
// whose picture holds the decimal separator.
int TemplateCount(std::string_view expanded, char type, char decimal_separator);
// The characters after the first decimal separator; 0 without one.
int PictureDecimals(std::string_view expanded, char decimal_separator);

// A memo picture: width "*" lines.
struct MemoPicture {
  std::string line_picture;  // the expanded picture of one line
  int width = 0;             // characters per line
  int lines = 0;             // lines shown on the form
};
// False when the picture has no "*"; a part that does not expand gives
// width 7 (the length of "BAD PIC"), a line count that is not a number 0.
bool ParseMemoPicture(std::string_view picture, MemoPicture* memo);

// True when ShowField writes the value itself: a numeric field whose
// expanded picture has no "Z", or a character field whose expanded picture
// is all template characters and digits.
bool IsShownRaw(std::string_view expanded, char type);

// The value formatted for display under the picture. Numeric: the value
// read as a number and written again in the picture's width and decimals;
// when that differs from the value, the error tone and "ERR"; a zero under a
// picture with "Z" shows as spaces. Character: blank values show as spaces
// when the blank-display switch is on; otherwise the value's characters at
// the template positions and the literals between them (a value shorter than
// its template positions leaves spaces). With length > 0 only the part from
// position first (from 1) of that length is returned.
std::string FormatValue(const FieldState& fields, std::string_view value, char type, int first,
                        int length, std::string_view picture);
// The same under a picture that is already expanded (not cut to the
// 20 characters of a picture, and not expanded again), whole, without the
// consistency check: the start value of a field editor.
std::string FormatUnderExpanded(const FieldState& fields, std::string_view value, char type,
                                std::string_view expanded);

// text as a coded text that shows every character as itself: the code byte
// 255 becomes the code for one cell of character 255, and character 0 (which would keep the cell's character)
// becomes a blank. Every value or typed text written into cells goes
// through it.
std::string LiteralText(std::string_view text);

// The text ShowField writes: spaces as long as the value under a picture
// with "B", the value itself (or its part) when shown raw, otherwise
// FormatValue.
std::string ShowFieldText(const FieldState& fields, std::string_view value, char type,
                          std::string_view picture, int first, int length);

// Shows a field: writes ShowFieldText into the window (or onto the screen
// when window is null) at the column and row. Colour 0 is the current field
// colour of the state; 255 writes with attribute 0, so the cells keep the
// attributes they have.
void ShowField(const FieldState& fields, screen::Screen& screen, int column, int row,
               std::string_view value, char type, std::string_view picture, int first, int length,
               uint8_t colour, screen::Window* window);

// The value laid out under an output picture for printing, in width w with
// alignment 'C' (centred), 'R' (right), 'L' (left) or 'F' (the first
// character repeated w times, at most 254). An empty picture means w times
// "X". "<" at the start removes the value's leading spaces, ">" at the end
// cuts the result's trailing spaces. Numeric pictures know "#", "*" (check
// protection), "@" (zero fill), "$", a leading or trailing "+" or "-", the
// country's decimal character and its thousands separator; other characters
// are dropped. A text already w or more wide is not cut.
std::string OutputFormat(const FieldState& fields, std::string_view value,
                         std::string_view picture, int width, char alignment, char type);

// The field/picture consistency check: when switched on and the value's
// length differs from the picture's template count, shows the three lines
// of the notice through the state's hook. Returns true when they match (or
// the check is off).
bool CheckFieldPicture(const FieldState& fields, std::string_view value, char type,
                       std::string_view picture);

}  // namespace zr::fields

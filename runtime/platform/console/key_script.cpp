/*
 * Turns the text of a key script into a flat list of ScriptItem values. ParseKeyScript walks the
 * text once, skipping line breaks and comment lines, handing each bracketed body to ParseItem and
 * converting the remaining characters from UTF-8 to code page 437 keys. ParseItem tries the
 * command words first and then reads the body as a key. It reports only a reason; ParseKeyScript
 * puts the line number in front. Items gather in a local list and reach the caller only once the
 * whole script has parsed.
 */
#include "runtime/platform/console/key_script.h"

#include <cctype>
#include <charconv>

#include "runtime/platform/cp437.h"
#include "runtime/platform/console/key_codes.h"

namespace zr::platform {
namespace {

// The longest wait one item may ask for (a day), so that sums stay small.
constexpr int64_t kLongestWaitMs = 24LL * 60 * 60 * 1000;
// Repeats are expanded into separate items, so this bounds how many one bracket can add. The error
// text in ParseItem spells the number out and must change with it.
constexpr int kMostRepeats = 10000;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
    s.remove_prefix(1);
  }
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
    s.remove_suffix(1);
  }
  return s;
}

// Succeeds only if the whole text is one number: "5x" fails, and so does a value too big for 64
// bits. A leading minus is accepted, so callers check the range themselves.
bool ParseInteger(std::string_view text, int base, int64_t* value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// "500", "500ms", "2s", "1.5s" -> milliseconds.
bool ParseDuration(std::string_view text, int64_t* ms) {
  int64_t scale = 1;
  // "ms" has to be tested before "s", because "500ms" ends in an s as well. A bare number keeps
  // scale 1 and counts as milliseconds.
  if (text.size() > 2 && SameIgnoringCase(text.substr(text.size() - 2), "ms")) {
    text.remove_suffix(2);
  } else if (text.size() > 1 && (text.back() == 's' || text.back() == 'S')) {
    text.remove_suffix(1);
    scale = 1000;
  }
  const size_t dot = text.find('.');
  int64_t whole = 0;
  int64_t fraction = 0;
  if (dot == std::string_view::npos) {
    if (!ParseInteger(text, 10, &whole)) return false;
  } else {
    // Only seconds may have a fraction; "1.5" and "1.5ms" are refused.
    if (scale != 1000) return false;
    const std::string_view frac = text.substr(dot + 1);
    if (!ParseInteger(text.substr(0, dot), 10, &whole) || frac.empty() ||
        frac.size() > 3 || !ParseInteger(frac, 10, &fraction)) {
      return false;
    }
    // Pads the fraction to three digits, which makes it milliseconds: in "1.5s" the 5 becomes 500,
    // and the sum is 1 * 1000 + 500 = 1500.
    for (size_t i = frac.size(); i < 3; ++i) fraction *= 10;
  }
  // Bounding whole before the multiplication keeps the product from overflowing. The check on the
  // result is still needed: 86401s passes here but comes to 86401000 ms, over the limit of
  // 86400000.
  if (whole < 0 || whole > kLongestWaitMs) return false;
  *ms = whole * scale + fraction;
  return *ms <= kLongestWaitMs;
}

// One bracketed item, without the brackets.
bool ParseItem(std::string_view body, std::vector<ScriptItem>* items,
               std::string* why) {
  body = Trim(body);
  const size_t space = body.find(' ');
  // Without a space, substr(0, npos) yields the whole body, so <snapshot> and <Enter> both arrive
  // here as a single word.
  const std::string_view word = body.substr(0, space);
  const std::string_view arg =
      space == std::string_view::npos ? std::string_view() : Trim(body.substr(space));
  ScriptItem item;
  if (SameIgnoringCase(word, "snapshot")) {
    item.kind = ScriptItem::Kind::kSnapshot;
    item.label = std::string(arg);
    items->push_back(std::move(item));
    return true;
  }
  if (SameIgnoringCase(word, "wait")) {
    item.kind = ScriptItem::Kind::kWait;
    if (!ParseDuration(arg, &item.ms)) {
      *why = "a wait needs a duration such as 500, 500ms or 2s";
      return false;
    }
    items->push_back(std::move(item));
    return true;
  }
  if (SameIgnoringCase(word, "sync")) {
    if (arg.empty()) {
      *why = "a sync needs the path of a named pipe";
      return false;
    }
    item.kind = ScriptItem::Kind::kSync;
    // Only the first space separates word from argument, so a path may contain spaces itself.
    item.label = std::string(arg);
    items->push_back(std::move(item));
    return true;
  }
  if (SameIgnoringCase(word, "shift")) {
    int64_t value = 0;
    // from_chars does not accept a 0x prefix, so it is cut off here and base 16 chosen instead:
    // "0x20" is read as "20" and gives 32.
    const bool hex = arg.size() > 2 && arg[0] == '0' && (arg[1] == 'x' || arg[1] == 'X');
    if (!ParseInteger(hex ? arg.substr(2) : arg, hex ? 16 : 10, &value) ||
        value < 0 || value > 255) {
      *why = "a shift state is a number 0..255 (such as 0x20)";
      return false;
    }
    item.kind = ScriptItem::Kind::kShift;
    item.shift = static_cast<uint8_t>(value);
    items->push_back(std::move(item));
    return true;
  }
  // Only the commands above take an argument, so a body with a space that got this far cannot be a
  // key.
  if (space != std::string_view::npos) {
    *why = "unknown command";
    return false;
  }
  // A key, perhaps repeated: <Down*5>.
  std::string_view name = body;
  int64_t repeat = 1;
  const size_t star = name.rfind('*');
  // The last star splits name from count, and a star in first place belongs to the name: <*> stays
  // whole, while <**3> is the key * three times.
  if (star != std::string_view::npos && star > 0) {
    if (!ParseInteger(name.substr(star + 1), 10, &repeat) || repeat < 1 ||
        repeat > kMostRepeats) {
      *why = "a repeat count is 1..10000";
      return false;
    }
    name = name.substr(0, star);
  }
  item.kind = ScriptItem::Kind::kKey;
  if (name.size() > 1 && name[0] == '#') {
    int64_t code = 0;
    // The x marks an extended code and does not mean hexadecimal: "#x187" gives code 187 with
    // extended set. A lone "#" skips this branch and goes to ParseKeyName.
    const bool extended = name.size() > 2 && (name[1] == 'x' || name[1] == 'X');
    if (!ParseInteger(name.substr(extended ? 2 : 1), 10, &code) || code < 0 ||
        code > 255) {
      *why = "a key code is <#n> or <#xn> with n 0..255";
      return false;
    }
    item.key.code = static_cast<uint8_t>(code);
    item.key.extended = extended;
  } else if (!ParseKeyName(name, &item.key)) {
    *why = "unknown key name";
    return false;
  }
  for (int64_t i = 0; i < repeat; ++i) items->push_back(item);
  return true;
}

}  // namespace

// Appends to *items on success. On failure *items is left as it was and *error holds the message.
bool ParseKeyScript(std::string_view script, std::vector<ScriptItem>* items,
                    std::string* error) {
  std::vector<ScriptItem> parsed;
  int line = 1;
  bool line_start = true;
  size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    if (c == '\n') {
      ++line;
      line_start = true;
      ++i;
      continue;
    }
    if (c == '\r') {
      ++i;
      continue;
    }
    // Only a # in the first place of a line starts a comment; after a leading space it is typed.
    // The skip stops on the newline, not past it, so that the branch above still counts the line.
    if (line_start && c == '#') {
      const size_t end = script.find('\n', i);
      i = end == std::string_view::npos ? script.size() : end;
      continue;
    }
    line_start = false;
    if (c == '<') {
      const size_t end = script.find('>', i + 1);
      const size_t newline = script.find('\n', i + 1);
      // The > must be on the same line as its <. Otherwise a stray < would swallow text up to some
      // later bracket, and the newlines inside would go uncounted. An empty <> is refused here
      // too.
      if (end == std::string_view::npos || end == i + 1 ||
          (newline != std::string_view::npos && newline < end)) {
        *error = "key script line " + std::to_string(line) +
                 ": '<' without its '>' (write <lt> for the character <)";
        return false;
      }
      const std::string_view body = script.substr(i + 1, end - i - 1);
      std::string why;
      if (!ParseItem(body, &parsed, &why)) {
        *error = "key script line " + std::to_string(line) + ": <" +
                 std::string(body) + ">: " + why;
        return false;
      }
      i = end + 1;
      continue;
    }
    char32_t ch = 0;
    const int length = DecodeUtf8(script.data() + i, script.size() - i, &ch);
    if (length <= 0) {
      *error = "key script line " + std::to_string(line) + ": not UTF-8 text";
      return false;
    }
    ScriptItem item;
    item.kind = ScriptItem::Kind::kKey;
    uint8_t byte = 0;
    // A tab is given code 9 directly and does not go through the code page conversion.
    if (ch == '\t') {
      item.key.code = 9;
    } else if (!UnicodeToCp437(ch, &byte)) {
      std::string shown;
      AppendUtf8(ch, &shown);
      *error = "key script line " + std::to_string(line) + ": the character " +
               shown + " has no code page 437 form";
      return false;
    } else {
      item.key.code = byte;
    }
    parsed.push_back(item);
    i += static_cast<size_t>(length);
  }
  items->insert(items->end(), parsed.begin(), parsed.end());
  return true;
}

}  // namespace zr::platform

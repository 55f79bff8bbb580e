/*
 * Shows two records with the same key one above the other and turns the user's keys into a
 * DuplicateChoice. ChooseDuplicate keeps two pieces of state, the pan position and which row is
 * marked, and redraws the whole window from them after each key that does not end the dialogue.
 * FieldsLine makes both rows from the same pan position, so they start at the same field.
 */
#include "apps/salvo/duplicate_choice.h"

#include "apps/salvo/main_window.h"
#include "runtime/fields/picture.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/strings.h"

namespace zr::salvo {

namespace {

namespace key = screen::key;

constexpr uint8_t kChoiceFill = 0x4F;
constexpr uint8_t kFieldsColour = 0x4E;
constexpr int kLineLength = 75;

}  // namespace

std::string FieldsLine(const catalogue::ItemRecord& record, int pan) {
  std::string line;
  for (int i = pan; i <= catalogue::kFieldCount; ++i) {
    // Keeps the table index from going below 0 when pan is less than 1.
    if (i < 1) continue;
    const catalogue::FieldInfo& info = catalogue::kFieldTable[static_cast<size_t>(i - 1)];
    // With pan on a memo field the line starts at the next field of another type, so that one pan
    // step changes nothing on the screen.
    if (info.type == 'M') continue;
    line += " \xB3 ";
    line += record.Text(info.field);
    // Enough text for the row is gathered; substr cuts what the last field has too much.
    if (line.size() >= kLineLength) break;
  }
  return line.substr(0, kLineLength);
}

std::string DuplicateHelpLine() {
  std::string help = "\x11\xC4\xD9";
  help += " = Select   Esc = Neither   F10 = Both   ";
  help += "\x18,\x19";
  help += " Swap Choice   ";
  help += "\x1A,\x1B";
  help += " Pan Fields";
  return screen::StrPad(help, 78, true);
}

DuplicateChoice ChooseDuplicate(const fields::FieldContext& context, std::string_view key_text,
                                const catalogue::ItemRecord& new_record,
                                const catalogue::ItemRecord& existing_record) {
  screen::Screen& screen = context.screen;
  screen::Keyboard& keyboard = context.keyboard;
  screen::Window* window = screen.WinCreate({.column = 2,
                                             .row = 20,
                                             .width = 78,
                                             .height = 4,
                                             .fill_attribute = kChoiceFill,
                                             .border_attribute = kChoiceFill,
                                             .border = screen::kSingleFrame,
                                             .title_position = 1});
  int pan = 1;
  bool new_marked = true;
  const auto draw = [&] {
    // Without a window the keys are still read, so a choice is still made.
    if (window == nullptr) return;
    screen.WinClear(window);
    screen.WinWrite(fields::LiteralText("Key Value - \"" + std::string(key_text) + "\""), kChoiceFill, 1, 1,
                    window);
    screen.WinWrite(new_marked ? "-->" : "   ", kChoiceFill, 1, 2, window);
    screen.WinWrite(new_marked ? "   " : "-->", kChoiceFill, 1, 3, window);
    screen.WinWrite(fields::LiteralText(FieldsLine(new_record, pan)), kFieldsColour, 4, 2, window);
    screen.WinWrite(fields::LiteralText(FieldsLine(existing_record, pan)), kFieldsColour, 4, 3, window);
    screen.WinWrite(fields::LiteralText(DuplicateHelpLine()), kChoiceFill, 1, 4, window);
    screen.WinSetOpen(window, true);
  };
  draw();
  DuplicateChoice choice = DuplicateChoice::kBoth;
  for (bool done = false; !done;) {
    const uint8_t k = keyboard.KbdRead();
    // Asked after KbdRead, as it tells whether this k is an extended code; the same byte can also
    // be a plain character.
    const bool extended = keyboard.extended() != 0;
    if (extended && (k == key::kUp || k == key::kDown)) {
      // With two rows, Up and Down both just move the mark to the other one.
      new_marked = !new_marked;
    } else if (extended && k == key::kLeft) {
      if (pan > 1) --pan;
    } else if (extended && k == key::kRight) {
      if (pan < catalogue::kFieldCount) ++pan;
    } else if (extended && k == key::kF10) {
      choice = DuplicateChoice::kBoth;
      done = true;
    } else if (!extended && k == key::kEsc) {
      choice = DuplicateChoice::kNeither;
      done = true;
    } else if (!extended && k == key::kEnter) {
      choice = new_marked ? DuplicateChoice::kKeepNew : DuplicateChoice::kKeepExisting;
      done = true;
    }
    if (!done) draw();
  }
  if (window != nullptr) screen.WinDispose(window);
  return choice;
}

}  // namespace zr::salvo

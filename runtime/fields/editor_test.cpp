/*
 * Drives the two editors with scripted keystrokes on a headless console and compares the resulting
 * text, editor state, cursor and tones. A test builds a Rig from a key script, runs one edit
 * through the rig's context to its end, and then checks what is left. A <snapshot name> in the
 * script captures the screen at that point, so a state in the middle of an edit can be checked
 * after it has ended. Screen rows and columns count from 1 while snapshot strings count from 0, so
 * row 5, column 10 is text[4] at offset 9.
 */
#include "runtime/fields/editor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/fields/dialog_test_rig.h"

namespace zr::fields {
namespace {

using testing::Rig;

// One field edit at column 10 of row 5 of the screen.
struct FieldRun {
  std::string value;
  uint8_t last_key = 0;
};
// Takes the value by copy, so the caller's text stays as it was and the edited text comes back in
// the result. The last key is read right after the edit, while it still belongs to it. The null
// window makes column 10 and row 5 screen positions, and colour 0 selects the current field
// colour.
FieldRun EditOnce(Rig& rig, std::string value, char type, std::string_view picture,
                  int visible_width = 0) {
  EditField(rig.context, 10, 5, &value, type, picture, visible_width, 0, nullptr);
  return {value, rig.fields.editor.last_key};
}

// Expected values follow from two rules: a first typed digit clears the field, and blanks inside
// the edit text are dropped before it is read as a number. "<Right>7" over "         0" leaves " 7
// 0", which reads as 70. In "a7" the refused letter uses up the first key, so the 7 overwrites
// only position 1 of "       123" and gives 7123. Steps jump the decimal character: <Right*5> in "
// 12.34" lands on the 3, and Del there leaves 12.4, stored as 12.40.
TEST(EditField, NumericFieldsReadTheirEditTextOnLeaving) {
  struct Case {
    const char* what;
    const char* keys;
    const char* picture;
    std::string before;
    std::string after;
  } cases[] = {
      {"the first digit clears the field", "7<Enter>", "10#", "         0", "         7"},
      {"Right first keeps the field; spaces are dropped", "<Right>7<Enter>", "10#",
       "         0", "        70"},
      {"digits then the decimal character line up", "12.<Enter>", "#####.##", "    0.00",
       "   12.00"},
      {"decimals typed after the decimal character", "12.5<Enter>", "#####.##", "    0.00",
       "   12.50"},
      {"a minus sign stays in front of a zero", "-.5<Enter>", "#####.##", "    0.00",
       "   -0.50"},
      {"Esc stores zero", "45<Esc>", "10#", "       123", "         0"},
      {"Del in the integer part pulls the digits before it right", "<Right*4><Del><Enter>",
       "#####.##", "   12.34", "    1.34"},
      {"Del in the decimals brings a zero in at the end", "<Right*5><Del><Enter>", "#####.##",
       "   12.34", "   12.40"},
      {"F5 clears from the cursor", "<Right*8><F5><Enter>", "10#", "      1234", "        12"},
      {"a step over the decimal character stores it", "1<Right*5>5<Enter>", "#####.##",
       "    0.00", "    1.50"},
      {"Backspace only steps left", "<Right*9><Backspace>5<Enter>", "10#", "      1234",
       "      1254"},
      {"a letter neither clears nor is taken; spaces are dropped", "a7<Enter>", "10#",
       "       123", "      7123"},
      {"a stored number with blanks after it is read as that number", "<Enter>", "10#",
       "5         ", "         5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.keys);
    EXPECT_EQ(EditOnce(rig, c.before, 'N', c.picture).value, c.after);
  }
}

// The integer digits are lined up as soon as the decimal character is typed, not only on leaving.
// The picture starts at column 10, so its decimal character stands in column 15 and the first
// decimal place in column 16.
TEST(EditField, DecimalCharacterPutsTheCursorOnTheFirstDecimalPlace) {
  Rig rig("12.<snapshot aligned><Enter>");
  EditOnce(rig, "    0.00", 'N', "#####.##");
  const platform::Snapshot& s = rig.SnapshotNamed("aligned");
  EXPECT_EQ(s.text[4].substr(9, 8), "   12.00");
  EXPECT_EQ(s.cursor_column, 10 + 6);
  EXPECT_EQ(s.cursor_row, 5);
  EXPECT_FALSE(rig.Refused());
}

// What is refused depends on the field type as well as on the picture: a space under # is refused
// in a numeric field but accepted in a character field. For the decimals case, <Right*6> from
// position 1 jumps the decimal character at position 6 and ends on position 8, the second decimal
// place.
TEST(EditField, RefusedKeysSoundTheRefusalTone) {
  struct Case {
    const char* what;
    const char* keys;
    char type;
    const char* picture;
    std::string before;
    bool refused;
  } cases[] = {
      {"decimal character in a field without decimals", ".<Enter>", 'N', "10#", "         0",
       true},
      {"decimal character in the decimals", "<Right*6>.<Enter>", 'N', "#####.##", "    1.00",
       true},
      {"a letter under #", "a<Enter>", 'C', "5#", "     ", true},
      {"a space under # of a numeric field", "<Right> <Enter>", 'N', "10#", "         0", true},
      {"a space under # of a character field", " <Enter>", 'C', "5#", "12345", false},
      {"a digit under A", "5<Enter>", 'C', "5A", "     ", true},
      {"a letter under A", "q<Enter>", 'C', "5A", "     ", false},
      {"character 255 under A", "<#255><Enter>", 'C', "5A", "     ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.keys);
    EditOnce(rig, c.before, c.type, c.picture);
    EXPECT_EQ(rig.Refused(), c.refused);
  }
}

// The value holds only the characters at template positions, so a date under "##/##/####" has 8
// characters although 10 are shown. Moves and shifts pass over the slashes: <Right*2> goes from
// position 1 to 2 and then to 4, and Backspace there acts on the digit at position 2. With insert
// on the later digits close up ("1251990 "); with insert off a blank is left ("1 251990").
TEST(EditField, CharacterFieldsKeepTemplateCharactersOnly) {
  struct Case {
    const char* what;
    const char* keys;
    const char* picture;
    std::string before;
    std::string after;
  } cases[] = {
      {"insert on, Backspace across a slash", "<Ins><Right*2><Backspace><Enter>", "##/##/####",
       "12251990", "1251990 "},
      {"insert off, Backspace blanks", "<Right*2><Backspace><Enter>", "##/##/####", "12251990",
       "1 251990"},
      {"typing jumps the slashes", "01021999<Enter>", "##/##/####", "        ", "01021999"},
      {"insert moves template characters right", "<Ins>X<Enter>", "10X", "abc       ",
       "Xabc      "},
      {"Del pulls the rest left", "<Del><Enter>", "10X", "abc       ", "bc        "},
      {"Esc keeps what was typed", "Z<Esc>", "10X", "abc       ", "Zbc       "},
      {"U upper-cases, L lower-cases", "ab<Enter>", "UL", "  ", "Ab"},
      {"S swaps case at a word start", "aB cD<Enter>", "5S", "     ", "AB CD"},
      {"End goes just after the text", "<End>z<Enter>", "6X", "ab    ", "abz   "},
      {"Ctrl-Right to the next word", "<Ctrl-Right>Z<Enter>", "10X", "one two   ",
       "one Zwo   "},
      {"Ctrl-Left back to the word start", "<End><Ctrl-Left>Z<Enter>", "10X", "one two   ",
       "one Zwo   "},
      {"Tab steps six positions", "<Tab>Z<Enter>", "10X", "          ", "      Z   "},
      {"Home after moves", "<Right*3><Home>Q<Enter>", "5X", "abcde", "Qbcde"},
      {"End twice goes to the field's end", "<End><End>z<Enter>", "6X", "ab    ", "ab   z"},
      {"End at the field's end on a space steps back", "<End*3>z<Enter>", "6X", "ab    ",
       "abz   "},
      {"End stops after the last non-blank that follows", "<End>z<Enter>", "6X", "ab d  ",
       "ab dz "},
      {"Backspace at position 1, insert off", "<Backspace><Enter>", "3X", "abc", " bc"},
      {"Backspace at position 1, insert on", "<Ins><Backspace><Enter>", "3X", "abc", "bc "},
      {"insert off, Del pulls the rest left too", "<Right><Del><Enter>", "5X", "abcde",
       "acde "},
      {"Shift-Tab steps back six positions", "<Right*8><Shift-Tab>Z<Enter>", "10X",
       "abcdefghij", "abZdefghij"},
      {"Tab stops at the field's end", "<Tab*2>Z<Enter>", "10X", "abcdefghij", "abcdefghiZ"},
      {"insert on moves the digits across the slashes", "<Ins>9<Enter>", "##/##/####",
       "12251990", "91225199"},
      {"F5 blanks from the cursor, then Home", "<Right*3><F5>7<Enter>", "##/##/####",
       "12251990", "722     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs its own rig, because the key script is used up by the edit and the insert
    // flag outlives it. With a shared rig, a case that presses Ins would change how the next one
    // types and deletes.
    Rig rig(c.keys);
    EXPECT_EQ(EditOnce(rig, c.before, 'C', c.picture).value, c.after);
  }
}

// Shows on the screen what the value alone cannot: after the deletion the digits are spread around
// fixed slashes, and the cursor has stepped from column 13 back over the slash to column 11. The
// last check confirms that leaving the field keeps the same display.
TEST(EditField, DateWithInsertAndBackspaceShowsTheDigitsMovedAcrossTheSlashes) {
  Rig rig("<Ins><Right*2><Backspace><snapshot moved><Enter>");
  EditOnce(rig, "12251990", 'C', "##/##/####");
  EXPECT_EQ(rig.SnapshotRow("moved", 5).substr(9, 10), "12/51/990 ");
  EXPECT_EQ(rig.SnapshotNamed("moved").cursor_column, 11);
  EXPECT_EQ(rig.console.TextAt(10, 5, 10), "12/51/990 ");
}

// Typing into the only position ends the edit as if the user had gone on to the next field: the
// number goes from 3 to 4. No leaving key was pressed, so the last key is 0, and a caller must not
// expect a real key there.
TEST(EditField, OneCharacterFieldLeavesAsSoonAsALetterIsTyped) {
  // The script holds one key: a second read would end the test.
  Rig rig("q");
  rig.fields.editor.field_number = 3;
  const FieldRun run = EditOnce(rig, " ", 'C', "U");
  EXPECT_EQ(run.value, "Q");
  EXPECT_EQ(run.last_key, 0);
  EXPECT_EQ(rig.fields.editor.field_number, 4);
  EXPECT_TRUE(rig.fields.editor.changed);
}

// Enter and Down add one to the field number and Up takes one off, but never below 1: Up in field
// 1 leaves the number at 1 and still sets the going-back flag. The other leaving keys in the table
// keep the number, so the caller has to decide from the last key. Nothing is typed here, so the
// changed flag must stay false.
TEST(EditField, LeavingKeysMoveTheFieldNumber) {
  struct Case {
    const char* keys;
    int before;
    int after;
    bool going_back;
  } cases[] = {
      {"<Enter>", 2, 3, false}, {"<Down>", 2, 3, false}, {"<Up>", 2, 1, true},
      {"<Up>", 1, 1, true},     {"<PgDn>", 2, 2, false}, {"<F10>", 2, 2, false},
      {"<Esc>", 2, 2, false},   {"<Shift-F1>", 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Rig rig(c.keys);
    rig.fields.editor.field_number = c.before;
    EditOnce(rig, "abc", 'C', "3X");
    EXPECT_EQ(rig.fields.editor.field_number, c.after);
    EXPECT_EQ(rig.fields.editor.going_back, c.going_back);
    EXPECT_FALSE(rig.fields.editor.changed);
  }
}

TEST(EditField, KeysOutsideTheLeavingSetDoNotEndTheEdit) {
  Rig rig("<F2>x<Enter>");
  // With F2 out of the set the editor reads on, and the x typed after it must still reach position
  // 1. If F2 ended the edit, the value would stay "abc" and the last key would be F2.
  rig.fields.editor.leaving_keys.set(screen::key::kF2, false);
  EXPECT_EQ(EditOnce(rig, "abc", 'C', "3X").value, "xbc");
  EXPECT_EQ(rig.fields.editor.last_key, screen::key::kEnter);
}

// A click marks a movement key that found nowhere to go. In "##/" the second Right would land on
// the closing slash with no template position after it, so it clicks instead of moving. End is
// exempt because it swaps between the end of the text and the end of the field, and a
// one-character field has no steps to make.
TEST(EditField, StepsThatCannotMoveClick) {
  struct Case {
    const char* what;
    const char* keys;
    const char* picture;
    std::string before;
    bool click;
  } cases[] = {
      {"Left at the start", "<Left><Enter>", "3X", "abc", true},
      {"Right at the end", "<End><End><Right><Enter>", "3X", "abc", true},
      {"Right onto a literal at the field's end", "<Right><Right><Enter>", "##/", "12", true},
      {"Ctrl-Right after the last word", "<Ctrl-Right><Ctrl-Right><Enter>", "7X", "ab cd  ",
       true},
      {"Ctrl-Left at the first position", "<Ctrl-Left><Enter>", "5X", "ab cd", true},
      {"End never clicks", "<End*4><Enter>", "3X", "abc", false},
      {"a one-character field never clicks", "<Left><Right><Enter>", "U", "a", false},
      {"a step that moves", "<Right><Left><Enter>", "3X", "abc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.keys);
    EditOnce(rig, c.before, 'C', c.picture);
    EXPECT_EQ(rig.Sounded(kClickToneHz, kClickToneMs), c.click);
  }
}

// The hook gets the place where the next key will act, so the column grows with each typed
// character. Three keys give three calls, the last one at column 12 before Enter is read.
TEST(EditField, IdleHookRunsBeforeEachKeyWithTheCursorPlace) {
  Rig rig("ab<Enter>");
  std::vector<std::pair<int, int>> calls;
  rig.fields.editor.idle_hook = [&](int column, int row, const screen::Window* window) {
    EXPECT_EQ(window, nullptr);
    calls.emplace_back(column, row);
  };
  EditOnce(rig, "     ", 'C', "5X");
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{10, 5}, {11, 5}, {12, 5}}));
}

// <Right*6> puts the cursor on position 7, so a view of 5 characters has to start at position 3:
// "cdefg", with the cursor in its last column, 10 + 4. Six columns are compared so that the blank
// after the view shows that nothing is written past the visible width.
TEST(EditField, NarrowVisibleWidthScrollsTheField) {
  Rig rig("<Right*6><snapshot scrolled><Home><snapshot home><Enter>");
  EditOnce(rig, "abcdefghijklmnopqrst", 'C', "20X", 5);
  EXPECT_EQ(rig.SnapshotRow("scrolled", 5).substr(9, 6), "cdefg ");
  EXPECT_EQ(rig.SnapshotNamed("scrolled").cursor_column, 14);
  EXPECT_EQ(rig.SnapshotRow("home", 5).substr(9, 6), "abcde ");
  EXPECT_EQ(rig.SnapshotNamed("home").cursor_column, 10);
}

// B hides the entry on the screen only; the typed characters still arrive in the value. The
// snapshot is taken after two letters, when a visible entry would show "se".
TEST(EditField, HiddenEntryShowsSpaces) {
  Rig rig("se<snapshot typed>cret<Enter>");
  const FieldRun run = EditOnce(rig, "      ", 'C', "6B");
  EXPECT_EQ(run.value, "secret");
  EXPECT_EQ(rig.SnapshotRow("typed", 5).substr(9, 6), "      ");
}

TEST(EditField, InsertKeyTogglesTheProgramsInsertFlagAndCursorShape) {
  Rig rig("<Ins><snapshot on><Enter>");
  EditOnce(rig, "abc", 'C', "3X");
  // The flag is read after the edit has ended: the toggle is kept in the program's state and so
  // carries over into the next field or memo.
  EXPECT_TRUE(rig.context.insert());
  EXPECT_EQ(rig.SnapshotNamed("on").cursor_shape, platform::CursorShape::kInsert);
}

// Cell (3, 2) of a window whose corner is at column 20, row 8 appears at column 20 + 3 - 1 = 22
// and row 8 + 2 - 1 = 9. The window is open, so text written into its buffer shows on the console.
// The attribute check covers the colour argument, which applies once the edit is over.
TEST(EditField, FieldInAWindowWritesIntoItsBuffer) {
  Rig rig("xy<Enter>");
  screen::Window* w = rig.screen.WinCreate(0, 20, 8, 30, 3, 0x1F, 0x1E, 0, screen::kSingleFrame,
                                           1, "");
  rig.screen.WinSetOpen(w, true);
  std::string value = "abcd";
  EditField(rig.context, 3, 2, &value, 'C', "4X", 0, 0x70, w);
  EXPECT_EQ(value, "xycd");
  EXPECT_EQ(rig.console.TextAt(22, 9, 4), "xycd");
  EXPECT_EQ(rig.console.AttributeAt(22, 9), 0x70);
}

// A picked character replaces the one under the cursor like a typed one, and Esc in the picker
// changes nothing. F2 picks at once, while Down needs an Enter to pick, so that script has a
// second Enter to leave the field. The expected strings are split in two because a hex escape
// would otherwise swallow the following b and c as further hex digits.
TEST(EditField, AltF1PicksACharacterAsTyped) {
  struct Case {
    const char* keys;
    std::string after;
  } cases[] = {
      {"<Alt-F1><F2><Enter>", "\xBC" "bc"},
      {"<Alt-F1><Esc><Enter>", "abc"},
      {"<Alt-F1><Down><Enter><Enter>", "\xC2" "bc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Rig rig(c.keys);
    EXPECT_EQ(EditOnce(rig, "abc", 'C', "3X").value, c.after);
  }
}

TEST(EditField, BlankDisplayIsOffDuringTheEditAndOnAfterIt) {
  Rig rig("<snapshot editing><Enter>");
  // The flag has to be switched off for the edit, or a blank date would give the user no slashes
  // to type between. The editor must put it back itself, since the caller only set it once.
  rig.fields.blank_display = true;
  EditOnce(rig, "        ", 'C', "##/##/####");
  // While edited, the blank date shows its slashes; afterwards it is blank.
  EXPECT_EQ(rig.SnapshotRow("editing", 5).substr(9, 10), "  /  /    ");
  EXPECT_TRUE(rig.fields.blank_display);
  EXPECT_EQ(rig.console.TextAt(10, 5, 10), "          ");
}

// A memo of width 30 with 5 visible lines at column 10, row 5.
struct MemoRig {
  explicit MemoRig(std::string_view keys, int capacity = 300) : rig(keys), capacity(capacity) {
    buffer.assign(static_cast<size_t>(capacity), ' ');
  }
  void SetLine(int line, std::string_view text) {
    buffer.replace(static_cast<size_t>((line - 1) * 30), text.size(), text);
  }
  std::string Line(int line) const {
    return buffer.substr(static_cast<size_t>((line - 1) * 30), 30);
  }
  void Run(screen::Window* indicator = nullptr) {
    EditMemo(rig.context, &buffer, 10, 5, 30, 5, capacity, nullptr, indicator);
  }
  static std::string Padded(std::string_view text) {
    std::string line(text);
    line.resize(30, ' ');
    return line;
  }
  Rig rig;
  int capacity;
  std::string buffer;
};

TEST(EditMemo, WordReachingPastColumn30MovesToTheNextLine) {
  for (bool insert : {false, true}) {
    SCOPED_TRACE(insert ? "insert" : "overwrite");
    MemoRig memo(std::string(insert ? "<Ins>" : "") +
                 "The quick brown fox jumps lazy<snapshot wrapped> dog<Esc>");
    memo.Run();
    EXPECT_EQ(memo.Line(1), MemoRig::Padded("The quick brown fox jumps"));
    EXPECT_EQ(memo.Line(2), MemoRig::Padded("lazy dog"));
    const platform::Snapshot& s = memo.rig.SnapshotNamed("wrapped");
    EXPECT_EQ(s.cursor_column, 10 + 4);
    EXPECT_EQ(s.cursor_row, 6);
    EXPECT_EQ(s.text[5].substr(9, 4), "lazy");
  }
}

// The line is full and the cursor stands on its last f in column 30. The x goes in before that f,
// so the word becomes "ffffxf" and moves down whole. The cursor stays behind the x, on the last f
// in column 6, so typing would continue inside the word.
TEST(EditMemo, WrapWithInsertOnKeepsTheCharacterUnderTheCursor) {
  MemoRig memo("<Ins><End><End>x<snapshot wrapped><Esc>");
  memo.SetLine(1, "aaaa bbbb cccc dddd eeee fffff");
  memo.Run();
  EXPECT_EQ(memo.Line(1), MemoRig::Padded("aaaa bbbb cccc dddd eeee"));
  EXPECT_EQ(memo.Line(2), MemoRig::Padded("ffffxf"));
  EXPECT_EQ(memo.rig.SnapshotNamed("wrapped").cursor_column, 10 + 5);
  EXPECT_EQ(memo.rig.SnapshotNamed("wrapped").cursor_row, 6);
}

TEST(EditMemo, BackspaceAtColumnOneJoinsWholeWords) {
  struct Case {
    const char* what;
    const char* line1;
    const char* line2;
    const char* line3;
    const char* joined1;
    const char* joined2;
    const char* joined3;
    int cursor_column;  // on the screen
    int cursor_row;
  } cases[] = {
      {"the words that fit with their spaces", "aaaa bbbb cccc dddd eeee", " ff gg hhhh", "",
       "aaaa bbbb cccc dddd eeee ff", "gg hhhh", "", 10 + 24, 5},
      {"the whole line fits: the lines below move up", "aaaa", "bbbb cccc", "next",
       "aaaabbbb cccc", "next", "", 10 + 4, 5},
      {"nothing fits: only to the last column", "aaaa bbbb cccc dddd eeee ffff", "gggggg", "",
       "aaaa bbbb cccc dddd eeee ffff", "gggggg", "", 10 + 29, 5},
      {"a word that fits only without its space stays", "abcdefghij klmnopqrstuvwx",
       "hello world", "", "abcdefghij klmnopqrstuvwx", "hello world", "", 10 + 29, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoRig memo("<Down><Backspace><snapshot joined><Esc>");
    memo.SetLine(1, c.line1);
    memo.SetLine(2, c.line2);
    memo.SetLine(3, c.line3);
    memo.Run();
    EXPECT_EQ(memo.Line(1), MemoRig::Padded(c.joined1));
    EXPECT_EQ(memo.Line(2), MemoRig::Padded(c.joined2));
    EXPECT_EQ(memo.Line(3), MemoRig::Padded(c.joined3));
    const platform::Snapshot& s = memo.rig.SnapshotNamed("joined");
    EXPECT_EQ(s.cursor_column, c.cursor_column);
    EXPECT_EQ(s.cursor_row, c.cursor_row);
  }
}

// The rest of the line closes up although insert is off, unlike in a field, where Backspace with
// insert off leaves a blank.
TEST(EditMemo, BackspaceInsideALineDeletesLeftOfTheCursor) {
  MemoRig memo("<Right*3><Backspace><Esc>");
  memo.SetLine(1, "abcdef");
  memo.Run();
  EXPECT_EQ(memo.Line(1), MemoRig::Padded("abdef"));
}

TEST(EditMemo, DelPullsWholeWordsUpFromTheNextLine) {
  MemoRig memo("<End><Right><Del><Esc>");
  memo.SetLine(1, "aaaa bbbb cccc dddd");
  memo.SetLine(2, "eeee ffff gggg");
  memo.SetLine(3, "hhhh");
  memo.Run();
  EXPECT_EQ(memo.Line(1), MemoRig::Padded("aaaa bbbb cccc dddd eeee ffff"));
  EXPECT_EQ(memo.Line(2), MemoRig::Padded("gggg"));
  EXPECT_EQ(memo.Line(3), MemoRig::Padded("hhhh"));
}

TEST(EditMemo, DelRemovesTheNextLineWhenAllOfItComesUp) {
  MemoRig memo("<End><Right><Del><Esc>");
  memo.SetLine(1, "aaaa");
  memo.SetLine(2, "bbbb");
  memo.SetLine(3, "cccc");
  memo.Run();
  EXPECT_EQ(memo.Line(1), MemoRig::Padded("aaaa bbbb"));
  EXPECT_EQ(memo.Line(2), MemoRig::Padded("cccc"));
  EXPECT_EQ(memo.Line(3), MemoRig::Padded(""));
}

TEST(EditMemo, EnterWithInsertOpensALineAndMovesTheTail) {
  MemoRig memo("<Ins><Right*5><Enter><snapshot opened><Esc>");
  memo.SetLine(1, "hello world");
  memo.SetLine(2, "second");
  memo.Run();
  EXPECT_EQ(memo.Line(1), MemoRig::Padded("hello"));
  EXPECT_EQ(memo.Line(2), MemoRig::Padded(" world"));
  EXPECT_EQ(memo.Line(3), MemoRig::Padded("second"));
  EXPECT_EQ(memo.rig.SnapshotNamed("opened").cursor_row, 6);
  EXPECT_EQ(memo.rig.SnapshotNamed("opened").cursor_column, 10);
}

// The memo never pushes text out of the buffer: such a key is refused with
// the refusal tone and changes nothing.
TEST(EditMemo, KeysThatWouldPushTextOutOfTheBufferAreRefused) {
  struct Case {
    const char* what;
    const char* keys;
    int line;  // the line the keys start on
    const char* text;
  } cases[] = {
      {"Enter with insert on", "<Ins><Right*2><Enter>", 1, "abcdef"},
      {"a word wrapping at column 30", "<End>x", 1, "aaaa bbbb cccc dddd eeee ffff"},
      {"an insertion into the full last line", "<Ins>x", 10, "aaaa bbbb cccc dddd eeee fffff"},
      {"insert on a full line", "<Ins><Right*3>x", 1, "aaaa bbbb cccc dddd eeee fffff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoRig memo(std::string(c.line == 10 ? "<Ctrl-End>" : "") + c.keys + "<Esc>");
    memo.SetLine(c.line, c.text);
    memo.SetLine(10, "the last line is not blank");
    if (c.line == 10) memo.SetLine(10, c.text);
    const std::string before = memo.buffer;
    memo.Run();
    EXPECT_TRUE(memo.rig.Refused());
    EXPECT_EQ(memo.buffer, before);
  }
}

// A word with no space or minus sign before the last column wraps into a
// newly opened line; with insert on the character under the cursor moves on
// into that line. The new line takes up the push: no other line moves and
// nothing is lost, even with the line before the buffer's last one full.
TEST(EditMemo, WordWithoutASeparatorWrapsIntoANewLineAndNothingElseMoves) {
  for (bool insert : {false, true}) {
    SCOPED_TRACE(insert ? "insert" : "overwrite");
    MemoRig memo(std::string(insert ? "<Ins>" : "") + "<End>x<snapshot wrapped><Esc>");
    memo.SetLine(1, "abcdefghijklmnopqrstuvwxyz0123");
    memo.SetLine(2, "next line");
    memo.SetLine(9, "ninth line is full to the edge");
    memo.Run();
    EXPECT_FALSE(memo.rig.Refused());
    EXPECT_EQ(memo.Line(1), MemoRig::Padded("abcdefghijklmnopqrstuvwxyz012x"));
    // With insert off the x replaces the 3, so the opened line stays empty. With insert on the 3
    // is pushed on and starts the new line, with the cursor standing on it.
    EXPECT_EQ(memo.Line(2), MemoRig::Padded(insert ? "3" : ""));
    EXPECT_EQ(memo.Line(3), MemoRig::Padded("next line"));
    for (int line = 4; line <= 9; ++line) EXPECT_EQ(memo.Line(line), MemoRig::Padded(""));
    EXPECT_EQ(memo.Line(10), MemoRig::Padded("ninth line is full to the edge"));
    const platform::Snapshot& s = memo.rig.SnapshotNamed("wrapped");
    EXPECT_EQ(s.cursor_column, 10);
    EXPECT_EQ(s.cursor_row, 6);
  }
}

// These two keys end the memo by themselves, whatever the caller's set says. The set must also
// come back without the key: the editor restores what it found and does not add its own keys to
// the caller's set.
TEST(EditMemo, CtrlPgUpAndCtrlPgDnEndTheMemoEvenOutsideTheLeavingSet) {
  for (uint8_t k : {screen::key::kCtrlPgUp, screen::key::kCtrlPgDn}) {
    SCOPED_TRACE(static_cast<int>(k));
    MemoRig memo(k == screen::key::kCtrlPgUp ? "ab<Ctrl-PgUp>" : "ab<Ctrl-PgDn>");
    memo.rig.fields.editor.leaving_keys.reset(k);
    memo.Run();
    EXPECT_EQ(memo.rig.fields.editor.last_key, k);
    EXPECT_EQ(memo.Line(1), MemoRig::Padded("ab"));
    EXPECT_FALSE(memo.rig.fields.editor.leaving_keys.test(k));
  }
}

TEST(EditMemo, OpeningALineWithABlankLastLineDropsOnlyThatBlankLine) {
  MemoRig memo("<Ins><Right*3><Enter><Esc>");
  for (int line = 1; line <= 9; ++line) memo.SetLine(line, "line " + std::to_string(line));
  memo.Run();
  EXPECT_FALSE(memo.rig.Refused());
  EXPECT_EQ(memo.Line(1), MemoRig::Padded("lin"));
  EXPECT_EQ(memo.Line(2), MemoRig::Padded("e 1"));
  for (int line = 3; line <= 10; ++line) {
    EXPECT_EQ(memo.Line(line), MemoRig::Padded("line " + std::to_string(line - 1)));
  }
}

// A page moves by 4 lines, one less than the 5 visible, so one line stays in view: the top goes
// from 1 to 5, and from 132 back to 128. Paging keeps the cursor's row, which is why PgUp from the
// end leaves it on row 9. From the top, four Downs reach row 9 and the fifth scrolls by one line.
TEST(EditMemo, PagesAndEndsOfALongMemoWithTheScrollIndicator) {
  // 4080 characters: 136 lines of 30.
  MemoRig memo(
      "<PgDn><snapshot pgdn><Ctrl-End><snapshot end><PgUp><snapshot pgup>"
      "<Up*4><snapshot up><Ctrl-Home><snapshot home><Down*5><snapshot down><Esc>",
      4080);
  for (int line = 1; line <= 136; ++line) memo.SetLine(line, "line " + std::to_string(line));
  // Column 40 lies directly right of the memo's columns 10 to 39, and the 5 rows match its visible
  // lines. Without a frame, all 5 rows are free for the indicator.
  screen::Window* indicator =
      memo.rig.screen.WinCreate(0, 40, 5, 1, 5, 0x07, 0x07, 0, screen::kNoFrame, 0, "");
  memo.rig.screen.WinSetOpen(indicator, true);
  memo.Run(indicator);
  struct Expect {
    const char* label;
    int cursor_row;       // on the screen (the memo's rows are 5 to 9)
    const char* top;      // the first visible line
    int block_row;        // the indicator's solid block, 1..5
  } expects[] = {
      {"pgdn", 5, "line 5", 2},   {"end", 9, "line 132", 5}, {"pgup", 9, "line 128", 4},
      {"up", 5, "line 128", 4},   {"home", 5, "line 1", 1},  {"down", 9, "line 2", 2},
  };
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.label);
    const platform::Snapshot& s = memo.rig.SnapshotNamed(e.label);
    EXPECT_EQ(s.cursor_row, e.cursor_row);
    EXPECT_EQ(s.cursor_column, 10);
    EXPECT_EQ(s.text[4].substr(9, 30), MemoRig::Padded(e.top));
    for (int r = 1; r <= 5; ++r) {
      // The block characters take 3 bytes each in UTF-8, hence a length of 3. Offset 39 still
      // means column 40 because the text before it on the row is plain ASCII.
      EXPECT_EQ(s.text[static_cast<size_t>(3 + r)].substr(39, 3), r == e.block_row ? "█" : "░")
          << "indicator row " << r;
    }
  }
}

// The movement keys must not end the edit while the memo runs, but the caller's next field needs
// them as leaving keys, so the whole set is compared with a copy taken before. Enter does not end
// a memo either: in the second case the edit runs on to Ctrl-PgDn.
TEST(EditMemo, MovementKeysArePutBackIntoTheLeavingSetAfterwards) {
  struct Case {
    const char* keys;
    uint8_t last_key;
  } cases[] = {
      {"<Up><Down><PgUp><PgDn><Ctrl-Home><Ctrl-End><Esc>", screen::key::kEsc},
      {"<Enter><Ctrl-PgDn>", screen::key::kCtrlPgDn},
      {"<Ctrl-PgUp>", screen::key::kCtrlPgUp},
      {"<F10>", screen::key::kF10},
      {"<F1>", screen::key::kF1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MemoRig memo(c.keys);
    const std::bitset<256> before = memo.rig.fields.editor.leaving_keys;
    memo.Run();
    EXPECT_EQ(memo.rig.fields.editor.last_key, c.last_key);
    EXPECT_EQ(memo.rig.fields.editor.leaving_keys, before);
  }
}

TEST(EditMemo, MovementKeysPlaceTheCursor) {
  struct Case {
    const char* keys;
    int column;  // on the screen: the memo's columns are 10 to 39
    int row;     // its rows 5 to 9
  } cases[] = {
      {"<Right*30>", 10, 6},         {"<Down><Left>", 39, 5},
      {"<Up>", 10, 5},               {"<Left>", 10, 5},
      {"<Right*3><Home>", 10, 5},    {"<Tab>", 16, 5},
      {"<Tab><Shift-Tab>", 10, 5},   {"<Shift-Tab>", 10, 5},
      {"<Ctrl-Right>", 14, 5},       {"<End><Ctrl-Left>", 18, 5},
      {"<Ctrl-Right*3>", 10, 6},     {"<Right*3><Enter>", 10, 6},
      {"<Ctrl-End><Enter>", 10, 9},  {"<Down*20>", 10, 9},
      {"<Ctrl-End><Up*4>", 10, 5},   {"<Ctrl-End><Up*5>", 10, 5},
      {"<Backspace>", 10, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MemoRig memo(std::string(c.keys) + "<snapshot moved><Esc>");
    memo.SetLine(1, "one two three");
    memo.SetLine(2, "four");
    const std::string before = memo.buffer;
    memo.Run();
    EXPECT_EQ(memo.rig.SnapshotNamed("moved").cursor_column, c.column);
    EXPECT_EQ(memo.rig.SnapshotNamed("moved").cursor_row, c.row);
    EXPECT_EQ(memo.buffer, before) << "moves change nothing";
  }
}

TEST(EditMemo, TypingWithInsertOnAndOff) {
  struct Case {
    const char* what;
    const char* keys;
    int line;           // the line given and checked first
    const char* text;
    const char* after;  // that line afterwards
    const char* next;   // the line after it afterwards
  } cases[] = {
      {"insert on shifts the rest of the line", "<Ins><Right*2>X", 1, "abcdef", "abXcdef", ""},
      {"insert off replaces", "<Right*2>X", 1, "abcdef", "abXdef", ""},
      {"insert on into a full line opens a line for its tail", "<Ins><Right*5>X", 1,
       "aaaa bbbb cccc dddd eeee fffff", "aaaa X", "bbbb cccc dddd eeee fffff"},
      {"Enter with insert on just before the last line", "<Down*8><Right*5><Ins><Enter>", 9,
       "hello world", "hello", " world"},
      {"Alt-F1 types the picked character", "<Alt-F1><F2>", 1, "abc", "\xBC" "bc", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoRig memo(std::string(c.keys) + "<Esc>");
    memo.SetLine(c.line, c.text);
    if (c.line == 1) memo.SetLine(2, "second line");
    memo.Run();
    EXPECT_FALSE(memo.rig.Refused());
    EXPECT_EQ(memo.Line(c.line), MemoRig::Padded(c.after));
    if (*c.next != 0 || c.line == 9) {
      EXPECT_EQ(memo.Line(c.line + 1), MemoRig::Padded(c.next));
    }
  }
}

// On the blank last line End goes straight to column 30. The x typed there has no place to move on
// to, so the cursor stays and the y replaces the x: 29 blanks and a y.
TEST(EditMemo, TheCursorStaysAtTheCapacity) {
  MemoRig memo("<Ctrl-End><End>xy<snapshot end><Esc>");
  memo.Run();
  EXPECT_EQ(memo.Line(10), std::string(29, ' ') + "y");
  EXPECT_EQ(memo.rig.SnapshotNamed("end").cursor_column, 39);
  EXPECT_EQ(memo.rig.SnapshotNamed("end").cursor_row, 9);
}

TEST(EditMemo, EndGoesAfterTheTextThenToTheLastColumn) {
  MemoRig memo("<End><snapshot text><End><snapshot last><Esc>");
  memo.SetLine(1, "abc");
  memo.Run();
  EXPECT_EQ(memo.rig.SnapshotNamed("text").cursor_column, 13);
  EXPECT_EQ(memo.rig.SnapshotNamed("last").cursor_column, 39);
}

TEST(EditMemo, F5BlanksTheRestOfTheLine) {
  MemoRig memo("<Right*2><F5><Esc>");
  memo.SetLine(1, "abcdef");
  memo.SetLine(2, "kept");
  memo.Run();
  EXPECT_EQ(memo.Line(1), MemoRig::Padded("ab"));
  EXPECT_EQ(memo.Line(2), MemoRig::Padded("kept"));
}

// The box goes by the row of the field whose edit ended with F1, whatever
// cursor the editor put back on leaving (a field on row 5 with the cursor on
// the bottom row before the edit still gets the box on row 24).
TEST(EditMenu, ShowsOnTheSecondLastRowOrOnRow2NearTheBottom) {
  // Field rows 21 and 22 are the two sides of the limit: on a 25-row screen the last four rows
  // begin at 22, and from there the box moves up to row 2 so that it does not cover the field.
  struct Case {
    int field_row;
    int cursor_row_before;
    int box_row;
  } cases[] = {{1, 1, 24}, {21, 21, 24}, {22, 22, 2}, {25, 25, 2}, {5, 25, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field_row);
    // F1 ends the edit, the snapshot is taken while ShowEditMenu waits with its boxes up, and the
    // x is the key that closes them.
    Rig rig("<F1><snapshot menu>x");
    rig.console.SetCursor(5, c.cursor_row_before);
    std::string value = "abc";
    EditField(rig.context, 10, c.field_row, &value, 'C', "3X", 0, 0, nullptr);
    ASSERT_EQ(rig.fields.editor.last_key, screen::key::kF1);
    ShowEditMenu(rig.context, nullptr);
    const platform::Snapshot& s = rig.SnapshotNamed("menu");
    EXPECT_NE(s.text[static_cast<size_t>(c.box_row - 1)].find(std::string(kEditMenuText)),
              std::string::npos);
    // The title sits in the frame, one row above the menu text, so its index is one less than that
    // of the text row.
    EXPECT_NE(s.text[static_cast<size_t>(c.box_row - 2)].find(" Edit Menu "), std::string::npos);
    // The null help window passed above selects the box saying that no help is defined; its
    // message stands on row 12.
    EXPECT_NE(s.text[11].find("No \"Context Sensitive Help\" has been defined for this item."),
              std::string::npos);
    // Both boxes are gone after the key.
    EXPECT_EQ(rig.console.TextAt(2, c.box_row, 10), std::string(10, ' '));
    EXPECT_EQ(rig.console.TextAt(11, 12, 10), std::string(10, ' '));
  }
}

}  // namespace
}  // namespace zr::fields

/*
 * Runs the dialogs against a headless console and checks what they return, what stood on the
 * screen and which keys they used. Except for the plain validator table, every test builds its own
 * Rig, whose script feeds the keys and takes a labelled snapshot at a marked point, so a box can
 * be examined after it has closed. A dialog that reads more keys than the script holds ends in an
 * exception, which makes a passing test also a check on the number of keys read. Failing devices
 * are played by a small console writer that counts down its failures.
 */
#include "runtime/fields/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/fields/dialog_test_rig.h"
#include "runtime/platform/file.h"
#include "runtime/screen/screen_saver.h"
#include "runtime/screen/strings.h"

namespace zr::fields {
namespace {

using testing::Rig;

bool Contains(const std::string& row, std::string_view text) {
  return row.find(text) != std::string::npos;
}

// The rows 20 and 21 stand on either side of the limit on a 25-row screen: 20 still puts the box
// below at 22, while 21 sends it to row 3.
TEST(MessageBox, StandsTwoRowsBelowTheCursorOrBelowRow1NearTheBottom) {
  struct Case {
    int cursor_row;
    int box_row;
  } cases[] = {{22, 3}, {10, 12}, {20, 22}, {21, 3}, {1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor_row);
    Rig rig("<snapshot box>x");
    rig.console.SetCursor(7, c.cursor_row);
    MessageBox(rig.context, "ERROR", "Disk is full", 0);
    const platform::Snapshot& s = rig.SnapshotNamed("box");
    const size_t row = static_cast<size_t>(c.box_row - 1);
    // The frame character takes 3 bytes in UTF-8, so column 2, where the text begins, starts at
    // byte 3 of the row.
    EXPECT_EQ(s.text[row].substr(3, 78), screen::StrCentre("Disk is full", 78));
    EXPECT_TRUE(Contains(s.text[row - 1], " ERROR "));
    // Attributes are two hex digits for each column, so those of column 2 stand at offset 2.
    EXPECT_EQ(s.attributes[row].substr(2, 2), "4F");
    // The key is left for the caller; the box is gone and the cursor back.
    EXPECT_EQ(rig.keyboard.KbdRead(), 'x');
    EXPECT_EQ(rig.console.TextAt(2, c.box_row, 78), std::string(78, ' '));
    int column = 0;
    int cursor_row = 0;
    rig.console.GetCursor(&column, &cursor_row);
    EXPECT_EQ(column, 7);
    EXPECT_EQ(cursor_row, c.cursor_row);
  }
}

TEST(FormKeysHint, StandsAtTheRightOfTheBottomRowUntilItsHandleGoes) {
  Rig rig("");
  const int columns = rig.screen.columns();
  const int rows = rig.screen.rows();
  const int width = static_cast<int>(kFormKeysHint.size());
  // The bottom row is kept so that the last check can show that closing the hint brings back
  // exactly what it covered.
  const std::string before = rig.console.TextAt(1, rows, columns);
  {
    screen::WindowHandle hint = ShowFormKeysHint(rig.screen);
    ASSERT_TRUE(hint);
    // The text must start at columns - width + 1; the check of the last column's attribute then
    // shows that no gap is left at the right edge.
    EXPECT_EQ(rig.console.TextAt(columns - width + 1, rows, width), kFormKeysHint);
    EXPECT_EQ(rig.console.AttributeAt(columns - width + 1, rows), kFormKeysHintAttribute);
    EXPECT_EQ(rig.console.AttributeAt(columns, rows), kFormKeysHintAttribute);
  }
  EXPECT_EQ(rig.console.TextAt(1, rows, columns), before);
}

TEST(MessageBox, WaitsTheSecondsOrSwallowsAKeyPressedInTime) {
  {
    // No key ever comes, so the box must close by itself once the virtual clock has moved on by
    // the full 4 seconds.
    Rig rig("");
    const int64_t start = rig.clock.MonotonicMs();
    MessageBox(rig.context, "Warning !!", "Locked", 4);
    EXPECT_GE(rig.clock.MonotonicMs() - start, 4000);
  }
  {
    // The key comes after 1 second of the 4. Less than 2000 ms shows that it ended the wait.
    Rig rig("<wait 1s>k");
    const int64_t start = rig.clock.MonotonicMs();
    MessageBox(rig.context, "Warning !!", "Locked", 4);
    EXPECT_LT(rig.clock.MonotonicMs() - start, 2000);
    // The timed wait takes its key, unlike the wait with 0 seconds, which leaves it for the
    // caller.
    EXPECT_TRUE(rig.console.ScriptUsedUp());
  }
}

TEST(ErrorMessage, SoundsTheErrorToneShowsNoTitleAndSwallowsTheKey) {
  Rig rig("<snapshot error>k");
  rig.console.SetCursor(1, 10);
  ErrorMessage(rig.context, "No fields may be edited due to Security or Skip conditions");
  // The tone expected from Beep(1); other tests use the same pair of numbers to show that no error
  // was sounded.
  EXPECT_TRUE(rig.Sounded(897, 500));
  const platform::Snapshot& s = rig.SnapshotNamed("error");
  // Cursor row 10 puts the text on row 12, index 11, with the top frame at index 10.
  EXPECT_TRUE(Contains(s.text[11], "No fields may be edited"));
  EXPECT_EQ(s.text[10].substr(3, 3), "─");  // the top frame without a title
  // MessageBox leaves the k waiting, so an empty script shows that ErrorMessage itself read it.
  EXPECT_TRUE(rig.console.ScriptUsedUp());
}

TEST(Prompt, YesNoValidatorTakesAnAnswerStartingWithYOrN) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Only the first character counts, and only in upper case: "No" passes, while "y" and " Y" fail.
  const Case cases[] = {{"Y", true}, {"No", true}, {"N", true}, {"y", false},
                        {"", false}, {" Y", false}, {"X", false}};
  for (const Case& c : cases) EXPECT_EQ(ValidateYesNo(c.text), c.valid) << c.text;
}

TEST(Prompt, QuitQuestion) {
  struct Case {
    const char* what;
    const char* keys;
    bool quits;
    const char* shown;  // the field after the first key ("" to skip)
  } cases[] = {
      {"lower-case n shows N and Enter returns it", "n<snapshot typed><Enter>", false, "N"},
      {"y then Enter", "y<snapshot typed><Enter>", true, "Y"},
      {"Enter takes the default", "<Enter>", true, ""},
      {"x is refused silently, then y", "x<snapshot typed><Enter>y<Enter>", true, "X"},
      {"Esc returns the default but does not quit", "<Esc>", false, ""},
      {"Esc after x", "x<Esc>", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.keys);
    rig.console.SetCursor(1, 1);
    // After Esc, Prompt returns the default "Y", so the two Esc cases fail unless AskQuit looks at
    // the last key as well.
    EXPECT_EQ(AskQuit(rig.context), c.quits);
    // No error text: no error box, no error tone.
    EXPECT_FALSE(rig.Sounded(897, 500));
    // The cases with an empty shown take no snapshot, and asking for a missing label throws.
    if (*c.shown != 0) {
      // " Quit Database (Y/N)? : " is 24 wide, the box 25 at column 29
      // (byte 30 of the row: 27 blanks and the 3-byte frame character).
      EXPECT_EQ(rig.SnapshotRow("typed", 3).find(" Quit Database (Y/N)? : " +
                                                  std::string(c.shown)),
                30u);
    }
  }
}

TEST(Prompt, EscReturnsTheDefaultPaddedToTheFieldLength) {
  struct Case {
    char type;
    const char* picture;
    const char* default_value;
    std::string answer;
  } cases[] = {
      {'C', "U", "Y", "Y"},
      {'C', "5X", "ab", "ab   "},
      {'N', "3#", "5", "  5"},
      {'C', "", "DEFAULT", "DEFAULT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    // Letters are typed before Esc in every case, so getting the default back shows that the edit
    // is thrown away.
    Rig rig("abc<Esc>");
    EXPECT_EQ(Prompt(rig.context, c.type, "Value", c.default_value, c.picture, "", nullptr,
                     nullptr),
              c.answer);
    EXPECT_EQ(rig.fields.editor.last_key, screen::key::kEsc);
  }
}

TEST(Prompt, StartValuesUpToTheFieldWidthComeBackWholeInEveryPictureKind) {
  // Accepting a start value with Enter keeps every character of it, also
  // past the 20 characters a picture itself may have.
  struct Kind {
    char type;
    char letter;
    char fill;  // a character the picture keeps as it is
  } kinds[] = {{'C', 'X', 'x'}, {'C', 'U', 'Q'}, {'C', 'A', 'a'}, {'C', 'L', 'l'},
               {'C', 'S', 's'}, {'C', '#', '7'}, {'N', '#', '7'}, {'N', 'Z', '7'}};
  for (const Kind& k : kinds) {
    // 19, 20 and 21 stand around the 20 characters of a picture. With the 9 of " Value : " the
    // longest field makes a box of 76, which still fits into 78 without scrolling.
    for (int length : {19, 20, 21, 40, 67}) {
      SCOPED_TRACE(std::string(1, k.letter) + " " + std::to_string(length));
      std::string start(static_cast<size_t>(length), k.fill);
      if (k.type == 'N') {
        // The largest number a double carries exactly, right-aligned.
        start = std::string(static_cast<size_t>(length - 15), ' ') + "123456789012345";
      }
      Rig rig("<Enter>");
      const std::string picture = std::to_string(length) + k.letter;
      EXPECT_EQ(Prompt(rig.context, k.type, "Value", start, picture, "", nullptr, nullptr),
                start);
    }
  }
}

TEST(Prompt, InvalidAnswersShowTheErrorTextAndAreEditedAgain) {
  // The first Enter offers five blanks, which the validator refuses. The k closes the error box,
  // F1 calls the help and returns to the same edit, and "abc" with Enter is then accepted.
  Rig rig("<Enter><snapshot error>k<F1>abc<Enter>");
  rig.console.SetCursor(1, 5);
  int help_calls = 0;
  const std::string answer =
      Prompt(rig.context, 'C', "Name", "", "5X", "Invalid Name!!",
             [](std::string_view a) { return !screen::StrIsBlank(a); }, [&] { ++help_calls; });
  // The two blanks come from fitting the answer to the 5 positions of the picture.
  EXPECT_EQ(answer, "abc  ");
  EXPECT_EQ(help_calls, 1);
  EXPECT_TRUE(rig.Sounded(897, 500));
  const platform::Snapshot& s = rig.SnapshotNamed("error");
  bool shown = false;
  for (const std::string& row : s.text) shown = shown || Contains(row, "Invalid Name!!");
  EXPECT_TRUE(shown);
}

TEST(Prompt, BoxTooWideForTheScreenScrollsTheField) {
  // 44 characters of prompt text and a field of 46: 90 in all.
  const std::string question(40, 'q');
  // 35 characters are typed into 34 visible cells, so the field has to scroll before the snapshot
  // is taken.
  Rig rig(std::string(34, 'A') + "B<snapshot typed><Enter>");
  rig.console.SetCursor(1, 1);
  const std::string answer = Prompt(rig.context, 'C', question, "", "46X", "", nullptr, nullptr);
  // The whole answer comes back, not the visible part: 35 typed characters and 11 blanks make the
  // 46 of the picture.
  EXPECT_EQ(answer, std::string(34, 'A') + "B" + std::string(11, ' '));
  const platform::Snapshot& s = rig.SnapshotNamed("typed");
  // The box: column 2, 78 wide, its frame in columns 1 and 80 of rows 2 to 4.
  EXPECT_EQ(s.text[2].substr(0, 3), "│");
  // Byte 3 is column 2, behind the 3-byte frame character; the 44 of the prompt text end at byte
  // 46, and the field starts at byte 47.
  EXPECT_EQ(s.text[2].substr(3, 44), " " + question + " : ");
  // The 34 visible field cells show positions 3 to 36.
  EXPECT_EQ(s.text[2].substr(47, 34), std::string(32, 'A') + "B ");
  // The cursor stands on position 36, after the B, which is the last of the 34 cells: box column
  // 2, 44 of prompt text and 33 cells further gives column 79.
  EXPECT_EQ(s.cursor_column, 2 + 44 + 33);
  EXPECT_EQ(s.cursor_row, 3);
}

TEST(Prompt, BoxIsCentredAndStandsTwoRowsFromTheCursor) {
  struct Case {
    int cursor_row;
    int box_row;
  } cases[] = {{1, 3}, {22, 24}, {23, 21}, {25, 23}};
  // Rows 22 and 23 are the two sides of the limit: below it the box stands two rows under the
  // cursor, from it on two rows above.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor_row);
    Rig rig("<snapshot asked><Esc>");
    rig.console.SetCursor(1, c.cursor_row);
    Prompt(rig.context, 'C', "Continue (Y/N)?", "Y", "U", "", nullptr, nullptr);
    // " Continue (Y/N)? : " is 19 wide; with the field 20: column 31 (byte
    // 32 of the row: 29 blanks and the 3-byte frame character).
    EXPECT_EQ(rig.SnapshotRow("asked", c.box_row).find(" Continue (Y/N)? : Y"), 32u);
    const std::string& colours =
        rig.SnapshotNamed("asked").attributes[static_cast<size_t>(c.box_row - 1)];
    // Two digits for each column put column 31, where the box starts, at offset 60. The field
    // follows 19 columns later, in column 50, at offset 98.
    EXPECT_EQ(colours.substr(2 * 30, 2), "07");  // the prompt in IV
    EXPECT_EQ(colours.substr(2 * 49, 2), "0F");  // the field being edited in EV
  }
}

TEST(Prompt, AnswersTheScreenSaverDelayQuestion) {
  struct Case {
    const char* keys;
    // In the third case 700 is refused, the first Esc closes the error box and the second leaves
    // the prompt. The delay then stays at 150, as after a plain Esc, while 0 is a valid answer.
    int16_t delay;
  } cases[] = {{"30<Enter>", 30}, {"<Esc>", 150}, {"700<Enter><Esc><Esc>", 150}, {"0<Enter>", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Rig rig(c.keys);
    screen::ScreenSaver saver(rig.screen, rig.keyboard);
    saver.AskScreenSaveDelay(MakeDelayPrompt(rig.context));
    EXPECT_EQ(saver.delay(), c.delay);
  }
  // An answer out of range says why before the question comes again.
  Rig rig("700<Enter><snapshot refused><Enter>20<Enter>");
  // The Enter after the snapshot is used up by the error box, so 20 is typed into the field when
  // the question stands again.
  screen::ScreenSaver saver(rig.screen, rig.keyboard);
  saver.AskScreenSaveDelay(MakeDelayPrompt(rig.context));
  bool shown = false;
  for (const std::string& row : rig.SnapshotNamed("refused").text) {
    shown = shown || Contains(row, std::string(screen::kScreenSaveDelayError));
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(saver.delay(), 20);
}

// A CON device whose writer fails as often as asked first.
struct FlakyConsole {
  // The number of calls still to fail. A failing call records nothing, so written holds just the
  // texts that got through.
  int failures = 0;
  std::vector<std::string> written;
  platform::ConsoleWriter Writer() {
    // The writer keeps a pointer to this object, so the FlakyConsole must outlive the device that
    // uses it.
    return [this](std::string_view text) {
      if (failures > 0) {
        --failures;
        return platform::kErrWriteFault;
      }
      written.emplace_back(text);
      return 0;
    };
  }
};

TEST(DeviceWriteLine, RetriesOrAbortsAFailingDevice) {
  // With 5 failures, "rA" uses two of them: the retry fails as well, and the A at the second bar
  // gives the error code.
  struct Case {
    const char* what;
    const char* keys;
    int failures;
    int result;
    int lines_written;
  } cases[] = {
      {"R retries the same line", "<snapshot bar>r", 1, 0, 1},
      {"other keys are ignored until A or R", "xq<F1>R", 1, 0, 1},
      {"A gives the system's error", "<snapshot bar>a", 1, platform::kErrWriteFault, 0},
      {"R then A", "rA", 5, platform::kErrWriteFault, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.keys);
    FlakyConsole con;
    con.failures = c.failures;
    platform::OutputDevice device;
    ASSERT_EQ(device.OpenTarget({platform::DeviceTarget::Kind::kConsole, ""}, con.Writer()), 0);
    EXPECT_EQ(DeviceWriteLine(rig.context, device, "Page : 1", true), c.result);
    // The stored result must equal the returned one; the -1 used for a retry must not remain
    // there.
    EXPECT_EQ(rig.fields.editor.device_result, c.result);
    EXPECT_EQ(static_cast<int>(con.written.size()), c.lines_written);
    if (c.lines_written > 0) {
      // The text and its CR LF arrive in a single call, so a retry repeats the whole line.
      EXPECT_EQ(con.written.back(), "Page : 1\r\n");
    }
    if (std::string(c.keys).find("snapshot") != std::string::npos) {
      EXPECT_EQ(rig.SnapshotRow("bar", 25), screen::StrCentre(kDeviceFailureText, 80));
      EXPECT_EQ(rig.SnapshotNamed("bar").attributes[24].substr(0, 2), "4F");
    }
    // The bar is gone.
    EXPECT_EQ(rig.console.TextAt(1, 25, 80), std::string(80, ' '));
  }
}

TEST(DeviceWriteLine, AFileThatCannotBeWrittenGivesTheBarAgainOnRetry) {
  // The snapshot comes after the r, so it shows the bar of the second failure, and a ends the
  // loop.
  Rig rig("r<snapshot again>a");
  platform::OutputDevice device;
  // On Linux /dev/full can be opened, but each write to it fails for lack of space, which gives a
  // real failing file. No console writer is needed for a file.
  ASSERT_EQ(device.Open("/dev/full", platform::Environment{}, nullptr), 0);
  EXPECT_EQ(DeviceWriteLine(rig.context, device, "a line", false), platform::kErrWriteFault);
  EXPECT_EQ(rig.SnapshotRow("again", 25), screen::StrCentre(kDeviceFailureText, 80));
}

TEST(DeviceWriteLine, AKeyDuringPrintingAsksWhetherToAbort) {
  struct Case {
    const char* keys;
    int result;
  } cases[] = {
      {"q<snapshot ask><Esc>", kDeviceAborted},
      {"q<snapshot ask>x<Enter>", kDeviceWritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Rig rig(c.keys);
    FlakyConsole con;
    platform::OutputDevice device;
    ASSERT_EQ(device.OpenTarget({platform::DeviceTarget::Kind::kConsole, ""}, con.Writer()), 0);
    EXPECT_EQ(DeviceWriteLine(rig.context, device, "text", false), c.result);
    // The text went out once, before the question, so it is there after Esc as well as after
    // Enter.
    EXPECT_EQ(con.written, std::vector<std::string>{"text"});
    EXPECT_EQ(rig.SnapshotRow("ask", 25), screen::StrCentre(kDeviceAbortQuestion, 80));
  }
}

// The key typed during printing is itself the first answer read.
TEST(DeviceWriteLine, EscOrEnterTypedDuringPrintingAnswersAtOnce) {
  struct Case {
    const char* keys;
    int result;
  } cases[] = {{"<Esc>", kDeviceAborted}, {"<Enter>", kDeviceWritten}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Rig rig(c.keys);
    FlakyConsole con;
    platform::OutputDevice device;
    ASSERT_EQ(device.OpenTarget({platform::DeviceTarget::Kind::kConsole, ""}, con.Writer()), 0);
    EXPECT_EQ(DeviceWriteLine(rig.context, device, "text", false), c.result);
    EXPECT_EQ(rig.fields.editor.device_result, c.result);
    EXPECT_EQ(con.written, std::vector<std::string>{"text"});
    // The bar may come and go without a snapshot here, so what is checked is that the bottom row
    // is blank again.
    EXPECT_EQ(rig.console.TextAt(1, 25, 80), std::string(80, ' '));
  }
}

TEST(DeviceWriteLine, WritesWithoutAskingWhenNoKeyIsWaiting) {
  // With an empty script, reading a key would throw, so the two plain results also show that no
  // question was asked.
  Rig rig("");
  FlakyConsole con;
  platform::OutputDevice device;
  ASSERT_EQ(device.OpenTarget({platform::DeviceTarget::Kind::kConsole, ""}, con.Writer()), 0);
  EXPECT_EQ(DeviceWriteLine(rig.context, device, "one", true), 0);
  EXPECT_EQ(DeviceWriteLine(rig.context, device, "two", false), 0);
  EXPECT_EQ(con.written, (std::vector<std::string>{"one\r\n", "two"}));
}

TEST(OpenOutputDevice, ConWritesOntoTheScreen) {
  Rig rig("");
  rig.console.SetCursor(1, 1);
  platform::OutputDevice device;
  ASSERT_EQ(OpenOutputDevice(rig.context, "CON", platform::Environment{}, &device), 0);
  EXPECT_EQ(DeviceWriteLine(rig.context, device, "first line", true), 0);
  EXPECT_EQ(DeviceWriteLine(rig.context, device, "second", true), 0);
  // Both lines start in column 1: the line end moved the cursor down and back to the left, though
  // the CR is filtered out on the way.
  EXPECT_EQ(rig.console.TextAt(1, 1, 10), "first line");
  EXPECT_EQ(rig.console.TextAt(1, 2, 6), "second");
}

TEST(DialogUiHooks, StartUpBoxesGoThroughTheDialogs) {
  Rig rig("<snapshot start>k");
  rig.console.SetCursor(1, 1);
  DialogUiHooks hooks(rig.context);
  hooks.Beep(1);
  // Cursor row 1 puts the text on row 3 and the title on row 2. The limit is 4 seconds, but the k
  // in the script can end the wait sooner.
  hooks.MessageBox("ERROR", "*** You Must enter the system via a menu - Program Aborted ***", 4);
  EXPECT_TRUE(rig.Sounded(897, 500));
  EXPECT_TRUE(Contains(rig.SnapshotRow("start", 3), "You Must enter the system via a menu"));
  EXPECT_TRUE(Contains(rig.SnapshotRow("start", 2), " ERROR "));
}

}  // namespace
}  // namespace zr::fields

/*
 * Runs short key scripts on a virtual clock and compares keys, times, screen rows and snapshots
 * with exact values. Each test makes its own console on the fixture's clock, so times count from 0
 * and the scripted waits take no real time. A helper writes straight into the cells, as a program
 * would, and the console's read-back methods show the result. Where the console ends the process,
 * the check runs in a child process.
 */
#include "runtime/platform/console/headless_console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/platform/clock.h"

namespace zr::platform {
namespace {

// The console is given only a pointer to the clock, so the clock sits in the fixture, where it
// outlives the consoles made inside the tests.
class HeadlessConsoleTest : public ::testing::Test {
 protected:
  HeadlessConsoleTest() : clock_(LocalTime{}) {}
  VirtualClock clock_;
};

// Does no clipping: the caller must keep the text inside the buffer, and text past column 80 runs
// on into the next row.
void Put(Console* console, int column, int row, const std::string& text, uint8_t attr) {
  uint16_t* cells = console->Cells();
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast to uint8_t comes first because a char such as 0xC9 may be negative, and its sign
    // bits would then overwrite the attribute.
    cells[(row - 1) * kScreenColumns + column - 1 + static_cast<int>(i)] =
        static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | (attr << 8));
  }
}

TEST_F(HeadlessConsoleTest, KeysComeInScriptOrder) {
  HeadlessConsole console(&clock_, "a<F1><Alt-X>");
  EXPECT_TRUE(console.KeyWaiting(0));
  EXPECT_EQ(console.ReadKey().code, 'a');
  const Key f1 = console.ReadKey();
  EXPECT_EQ(f1.code, 187);
  EXPECT_TRUE(f1.extended);
  EXPECT_EQ(console.ReadKey().code, 173);
  EXPECT_TRUE(console.ScriptUsedUp());
  // KeyWaiting took nothing from the script, so only the three reads count.
  EXPECT_EQ(console.keys_read(), 3);
}

TEST_F(HeadlessConsoleTest, WaitAdvancesTheClockByTheSliceAsked) {
  HeadlessConsole console(&clock_, "<wait 50>x");
  // Slices of 20 ms: 20, 20, then the last 10; the key is there after.
  EXPECT_FALSE(console.KeyWaiting(20));
  EXPECT_EQ(clock_.MonotonicMs(), 20);
  EXPECT_FALSE(console.KeyWaiting(20));
  EXPECT_EQ(clock_.MonotonicMs(), 40);
  // The wait ends inside this call, yet the answer is false; the key is seen only by the next
  // call.
  EXPECT_FALSE(console.KeyWaiting(20));
  EXPECT_EQ(clock_.MonotonicMs(), 50);
  EXPECT_TRUE(console.KeyWaiting(20));
  EXPECT_EQ(clock_.MonotonicMs(), 50);
}

TEST_F(HeadlessConsoleTest, LookingWithoutWaitingDoesNotMoveTheClock) {
  HeadlessConsole console(&clock_, "<wait 100>x");
  // This look also fixes the end of the wait at 100. Without it the wait would start only at the
  // later call, at time 100, and end at 200.
  EXPECT_FALSE(console.KeyWaiting(0));
  EXPECT_EQ(clock_.MonotonicMs(), 0);
  // Time the program sleeps on the clock counts towards the wait.
  clock_.SleepMs(100);
  // The clock stands exactly at the end of the wait, which counts as over, so the same call goes
  // on to the key.
  EXPECT_TRUE(console.KeyWaiting(0));
}

TEST_F(HeadlessConsoleTest, ReadKeyLetsAWaitPass) {
  HeadlessConsole console(&clock_, "<wait 2s>q");
  EXPECT_EQ(console.ReadKey().code, 'q');
  EXPECT_EQ(clock_.MonotonicMs(), 2000);
}

TEST_F(HeadlessConsoleTest, UsedUpScriptEndsTheRunWhenWaiting) {
  // EXPECT_EXIT runs the block in a child process and matches the text against its stderr, so the
  // exit does not stop the other tests.
  EXPECT_EXIT(
      {
        HeadlessConsole console(&clock_, "a");
        console.ReadKey();
        console.KeyWaiting(20);
      },
      ::testing::ExitedWithCode(kScriptUsedUpExit), "key script is used up");
  EXPECT_EXIT(
      {
        HeadlessConsole console(&clock_, "");
        console.ReadKey();
      },
      ::testing::ExitedWithCode(kScriptUsedUpExit), "reading a key");
}

TEST_F(HeadlessConsoleTest, UsedUpScriptOnlyLookingGivesFalse) {
  HeadlessConsole console(&clock_, "");
  EXPECT_FALSE(console.KeyWaiting(0));
}

TEST_F(HeadlessConsoleTest, UsedUpHandlerReplacesTheExit) {
  HeadlessConsole console(&clock_, "");
  // Throwing is one of the ways a handler may avoid returning; the exception leaves before the
  // console reaches its exit, so both calls can be checked in this process.
  console.OnScriptUsedUp([] { throw std::runtime_error("used up"); });
  EXPECT_THROW(console.ReadKey(), std::runtime_error);
  EXPECT_THROW(console.KeyWaiting(5), std::runtime_error);
}

TEST_F(HeadlessConsoleTest, MalformedScriptEndsTheRun) {
  // The constructor parses the script, so making the console is enough. Exit code 2 tells a bad
  // script from one that is used up, which gives 3.
  EXPECT_EXIT(HeadlessConsole(&clock_, "<Nonsense>"), ::testing::ExitedWithCode(2),
              "unknown key name");
}

// Script text and single keys join the same queue, so they are read in the order they were added.
TEST_F(HeadlessConsoleTest, MoreKeysCanBeFed) {
  HeadlessConsole console(&clock_, "");
  console.AddKeys("<Esc>");
  Key k;
  k.code = 200;
  k.extended = true;
  console.AddKey(k);
  EXPECT_EQ(console.ReadKey().code, 27);
  EXPECT_EQ(console.ReadKey().code, 200);
}

TEST_F(HeadlessConsoleTest, TextAndAttributesReadBack) {
  HeadlessConsole console(&clock_, "");
  Put(&console, 1, 1, "\xC9\xCD\xBB", 0x1F);  // a double frame corner and line
  // The length is given because the text ends in a zero character, which a plain C string would
  // drop. Its three cells fill columns 78 to 80 of the last row.
  Put(&console, 78, 25, std::string("\x82t\0", 3), 0x4E);
  EXPECT_EQ(console.TextAt(1, 1, 3), "╔═╗");
  EXPECT_EQ(console.TextAt(78, 25, 3), "ét ");  // character 0 shows blank
  EXPECT_EQ(console.AttributeAt(2, 1), 0x1F);
  EXPECT_EQ(console.CharAt(79, 25), 't');
  const std::vector<std::string> rows = console.TextRows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[1], std::string(80, ' '));  // a fresh screen is blank
  const std::vector<std::string> attrs = console.AttributeRows();
  // Three cells written with 0x1F, then the fourth still with the blank attribute 07.
  EXPECT_EQ(attrs[0].substr(0, 8), "1F1F1F07");
  // Column 78 starts at offset 2 * 77 = 154, and the three cells to the edge give six digits.
  EXPECT_EQ(attrs[24].substr(154), "4E4E4E");
  // Rows end in a line break; é takes 2 bytes and each frame glyph 3.
  EXPECT_EQ(console.Text().size(), 25u * 81u + 1u + 3u * 2u);
}

// The cases lie on both sides of each limit: 42 rows are too few for 43 lines, and 49 too few for
// 50, so the next smaller mode is chosen.
TEST_F(HeadlessConsoleTest, RowsFollowThePretendTerminal) {
  const struct {
    int terminal_rows;
    int tall;
  } kCases[] = {{25, 25}, {42, 25}, {43, 43}, {49, 43}, {50, 50}, {60, 50}};
  for (const auto& c : kCases) {
    HeadlessOptions options;
    options.terminal_rows = c.terminal_rows;
    HeadlessConsole console(&clock_, "", options);
    EXPECT_EQ(console.Rows(), 25);
    EXPECT_EQ(console.SetRows(50), c.tall);
    EXPECT_EQ(console.Rows(), c.tall);
    EXPECT_EQ(console.SetRows(25), 25);
  }
}

TEST_F(HeadlessConsoleTest, SnapshotsAreTakenWhereTheScriptSays) {
  const std::string path = ::testing::TempDir() + "/headless_snapshots.txt";
  // Snapshots are appended, so a file left by an earlier run would put old text at the start and
  // fail the check for position 0.
  std::remove(path.c_str());
  HeadlessOptions options;
  options.snapshot_path = path;
  HeadlessConsole console(&clock_, "a<snapshot first>b<snapshot>", options);
  EXPECT_EQ(console.ReadKey().code, 'a');
  // The program handles the key; the snapshot shows what it did.
  Put(&console, 1, 1, "X", 0x70);
  console.SetCursor(5, 3);
  console.SetCursorShape(CursorShape::kInsert);
  // The first snapshot is taken inside this call, before 'b' is handed over, so it shows the X and
  // the cursor set above but not the Y written afterwards.
  EXPECT_EQ(console.ReadKey().code, 'b');
  Put(&console, 1, 1, "Y", 0x70);
  EXPECT_TRUE(console.Snapshots().size() == 1u);
  // The wait of 0 matters: the snapshot empties the script, and a longer wait would then end the
  // run.
  EXPECT_FALSE(console.KeyWaiting(0));  // the last snapshot, then nothing
  ASSERT_EQ(console.Snapshots().size(), 2u);
  EXPECT_EQ(console.Snapshots()[0].label, "first");
  EXPECT_EQ(console.Snapshots()[0].text[0].substr(0, 1), "X");
  EXPECT_EQ(console.Snapshots()[1].text[0].substr(0, 1), "Y");
  EXPECT_EQ(console.Snapshots()[0].cursor_column, 5);
  // The console still exists here, but it closes the file after each snapshot, so both are
  // complete on disk.
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  const std::string written = text.str();
  EXPECT_EQ(written.find("--- snapshot first rows=25 cursor=5,3 insert\nX"), 0u) << written;
  EXPECT_NE(written.find("--- attributes\n70"), std::string::npos);
  EXPECT_NE(written.find("--- snapshot rows=25"), std::string::npos);
}

TEST_F(HeadlessConsoleTest, TonesAreRecordedWithTheirTime) {
  HeadlessConsole console(&clock_, "<wait 300>");
  console.Tone(897, 500);
  // The slice covers the whole wait, so the clock reaches 300. The script is empty afterwards, but
  // the call returns false before the check that would end the run.
  console.KeyWaiting(300);
  console.Tone(200, 50);
  ASSERT_EQ(console.Tones().size(), 2u);
  EXPECT_EQ(console.Tones()[0].frequency_hz, 897);
  EXPECT_EQ(console.Tones()[0].duration_ms, 500);
  EXPECT_EQ(console.Tones()[0].at_ms, 0);
  EXPECT_EQ(console.Tones()[1].at_ms, 300);
}

TEST_F(HeadlessConsoleTest, ShiftStateFromTheScript) {
  HeadlessConsole console(&clock_, "a<shift 0x20>b");
  EXPECT_EQ(console.ShiftState(), 0);
  console.ReadKey();
  EXPECT_EQ(console.ShiftState(), 0);  // not until the program looks again
  // This look carries out the shift item on its way to 'b', so the new state is in place before
  // that key is read.
  EXPECT_TRUE(console.KeyWaiting(0));
  EXPECT_EQ(console.ShiftState(), kLockNum);
  console.SetShiftState(kLockCaps);
  EXPECT_EQ(console.ShiftState(), kLockCaps);
}

TEST_F(HeadlessConsoleTest, CursorAndPresentAreRecorded) {
  HeadlessConsole console(&clock_, "x");
  // Column 90 is brought back to 80 and row 0 up to 1.
  console.SetCursor(90, 0);  // kept on the screen
  int column = 0;
  int row = 0;
  console.GetCursor(&column, &row);
  EXPECT_EQ(column, 80);
  EXPECT_EQ(row, 1);
  console.SetCursorShape(CursorShape::kHidden);
  EXPECT_EQ(console.GetCursorShape(), CursorShape::kHidden);
  const int before = console.present_count();
  console.KeyWaiting(0);  // presents before it looks
  EXPECT_GT(console.present_count(), before);
  console.Restore();
  EXPECT_TRUE(console.restored());
}

}  // namespace
}  // namespace zr::platform

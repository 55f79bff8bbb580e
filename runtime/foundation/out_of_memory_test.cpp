/*
 * Checks the box's look cell by cell and the order of events when it is shown. A FakeConsole takes
 * the place of screen and keyboard, and an ender that only stores its code lets Show return, so
 * the test can inspect what happened.
 */
#include "runtime/foundation/out_of_memory.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "runtime/foundation/fake_console.h"

namespace zr::foundation {
namespace {

// The row of the screen memory as characters (cp437 bytes) and attributes.
std::string RowText(const uint16_t* cells, int row) {
  std::string out;
  for (int c = 0; c < 80; ++c) out.push_back(static_cast<char>(cells[(row - 1) * 80 + c] & 0xFF));
  return out;
}

TEST(OutOfMemoryBoxTest, DrawsTheThreeLinesExactly) {
  FakeConsole console;
  ClearScreenCells(console.Cells());
  DrawOutOfMemoryBox(console.Cells());
  const std::string pad(17, ' ');  // starts at column (80 - 43) / 2 = 18
  // 45 is the message's 43 characters plus a blank on either side; the two corners make it 47
  // columns.
  const std::string line(45, '\xC4');
  EXPECT_EQ(RowText(console.Cells(), 10), pad + "\xDA" + line + "\xBF" + std::string(80 - 17 - 47, ' '));
  EXPECT_EQ(RowText(console.Cells(), 11),
            pad + "\xB3 NOT ENOUGH MEMORY Press Any Key to Continue \xB3" + std::string(80 - 17 - 47, ' '));
  EXPECT_EQ(RowText(console.Cells(), 12), pad + "\xC0" + line + "\xD9" + std::string(80 - 17 - 47, ' '));
  for (int row : {10, 11, 12}) {
    for (int c = 1; c <= 80; ++c) {
      const uint8_t attribute = console.Cells()[(row - 1) * 80 + c - 1] >> 8;
      EXPECT_EQ(attribute, (c >= 18 && c < 18 + 47) ? 0x70 : 0x07) << row << "," << c;
    }
  }
  EXPECT_EQ(RowText(console.Cells(), 9), std::string(80, ' '));
}

TEST(OutOfMemoryBoxTest, ShowWaitsForAKeyClearsRunsStepsAndEndsWithZero) {
  FakeConsole console;
  console.keys.push_back(platform::Key{13});
  platform::ExitSteps steps;
  std::string order;
  steps.Install("a", [&] { order += "a"; });
  steps.Install("b", [&] {
    order += "b";
    EXPECT_EQ(console.keys_read, 1) << "steps run after the key";
  });
  int code = -1;
  {
    OutOfMemoryBox box(steps, [&](int c) { code = c; });
    ASSERT_TRUE(box.installed());
    EXPECT_NE(std::get_new_handler(), nullptr);
    // This box finds the hook taken. Its destructor runs first at the end of the scope and must
    // leave the other box's hook alone.
    OutOfMemoryBox second(steps, [](int) {});
    EXPECT_FALSE(second.installed());
    box.set_console(&console);
    box.Show();
  }
  EXPECT_EQ(std::get_new_handler(), nullptr);
  // Steps run in reverse order of installation.
  EXPECT_EQ(order, "ba");
  EXPECT_EQ(code, 0);
  // One presentation shows the box, another the cleared screen.
  EXPECT_GE(console.presents, 2);
  EXPECT_EQ(RowText(console.Cells(), 11), std::string(80, ' ')) << "cleared after the key";
}

}  // namespace
}  // namespace zr::foundation

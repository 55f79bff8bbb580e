/*
 * Tests the setup file code at two levels. The plain tests call ApplyParameterLine and
 * ParameterErrorRows directly and need no screen. The fixture tests write a real file, read it
 * through a headless console driven by a key script, and then compare the attributes, the snow
 * setting and the screen snapshots. The script must supply exactly one key for each wrong line,
 * since a read beyond its end throws.
 */
#include "runtime/screen/attributes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "runtime/platform/clock.h"
#include "runtime/platform/console/headless_console.h"

namespace zr::screen {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(ParameterLine, CommandsAndValues) {
  struct Case {
    const char* raw;
    // The command is expected even for a refused value, because it decides which report text a
    // wrong line gets.
    ParameterCommand command;
    bool valid;
    // The values after the line was applied; 0x70, 0x07 and 0x0F are the defaults, so a refused
    // line must show all three.
    uint8_t av, iv, ev;
    bool snow;
  } cases[] = {
      {"av = 31", ParameterCommand::kAv, true, 0x1F, 0x07, 0x0F, false},
      {"AV=287", ParameterCommand::kAv, true, 0x1F, 0x07, 0x0F, false},  // mod 256
      {"AV=0", ParameterCommand::kAv, false, 0x70, 0x07, 0x0F, false},
      {"AV=256", ParameterCommand::kAv, false, 0x70, 0x07, 0x0F, false},
      {"AV=abc", ParameterCommand::kAv, false, 0x70, 0x07, 0x0F, false},
      {"AV=", ParameterCommand::kAv, false, 0x70, 0x07, 0x0F, false},
      {"AV=-1", ParameterCommand::kAv, true, 0xFF, 0x07, 0x0F, false},
      {"AV=00000000031", ParameterCommand::kAv, true, 0x03, 0x07, 0x0F, false},  // 10 characters
      {" i v = 1 12", ParameterCommand::kIv, true, 0x70, 112, 0x0F, false},
      {"Ev=79", ParameterCommand::kEv, true, 0x70, 0x07, 0x4F, false},
      {"SNOW=YES", ParameterCommand::kSnow, true, 0x70, 0x07, 0x0F, true},
      {"snow = n", ParameterCommand::kSnow, true, 0x70, 0x07, 0x0F, false},
      {"SNOW=1", ParameterCommand::kSnow, false, 0x70, 0x07, 0x0F, false},
      {"SNOW=", ParameterCommand::kSnow, false, 0x70, 0x07, 0x0F, false},
      {"COLOR=3", ParameterCommand::kUnknown, false, 0x70, 0x07, 0x0F, false},
      {"AVX=3", ParameterCommand::kUnknown, false, 0x70, 0x07, 0x0F, false},
      {"V=3", ParameterCommand::kUnknown, false, 0x70, 0x07, 0x0F, false},
      {"NOW=Y", ParameterCommand::kUnknown, false, 0x70, 0x07, 0x0F, false},
      {"AV 31", ParameterCommand::kUnknown, false, 0x70, 0x07, 0x0F, false},
      {"", ParameterCommand::kUnknown, true, 0x70, 0x07, 0x0F, false},
      {"    ", ParameterCommand::kUnknown, true, 0x70, 0x07, 0x0F, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    // Fresh defaults for each case, so that no value carries over from the one before.
    DisplayAttributes a;
    bool snow = false;
    const ParameterLine line = ApplyParameterLine(c.raw, &a, &snow);
    EXPECT_EQ(line.command, c.command);
    EXPECT_EQ(line.valid, c.valid);
    EXPECT_EQ(a.av, c.av);
    EXPECT_EQ(a.iv, c.iv);
    EXPECT_EQ(a.ev, c.ev);
    EXPECT_EQ(snow, c.snow);
  }
  // Only the first 80 characters of a line are read.
  DisplayAttributes a;
  bool snow = false;
  // The 76 blanks and "AV=3" fill the 80 characters exactly. The final "1" is the 81st and is
  // dropped, so the result is 3 and not 31.
  EXPECT_TRUE(ApplyParameterLine(std::string(76, ' ') + "AV=3" + "1", &a, &snow).valid);
  EXPECT_EQ(a.av, 3);
}

TEST(ParameterLine, ReportRows) {
  // Filled in by hand, so this test checks only the wording and not the parsing.
  ParameterLine invalid;
  invalid.text = "AV=0";
  invalid.command = ParameterCommand::kAv;
  invalid.value = "0";
  EXPECT_EQ(ParameterErrorRows("ZRATTR.SET", invalid),
            (std::vector<std::string>{"****** ERROR in Parameter Setup File ZRATTR.SET ******",
                                      "Invalid Parameter : 0, In Line : ", "AV=0"}));
  // The command keeps its default, kUnknown, which selects the other second row.
  ParameterLine unknown;
  unknown.text = "COLOR=3";
  EXPECT_EQ(ParameterErrorRows("ZRATTR.SET", unknown)[1], "Unknown Command In Line : ");
}

// A screen and keyboard over the headless console, with a parameter file in
// a fresh directory.
class ParameterFileTest : public ::testing::Test {
 protected:
  ParameterFileTest() : clock_(platform::LocalTime{}) {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("zra-" + std::to_string(random() % 100000));
    fs::create_directories(dir_);
  }
  ~ParameterFileTest() override {
    // With an error code, remove_all reports a failure there and does not throw, which a
    // destructor must not do.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Writes contents as the setup file, builds a new console, keyboard and screen, and reads the
  // file with keys as the script. attributes_ is not reset here, so a test that calls this more
  // than once must do so itself.
  void Run(const std::string& contents, const std::string& keys) {
    path_ = (dir_ / "ZRATTR.SET").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read. Binary mode keeps CR, LF and 1Ah as given.
    std::ofstream(path_, std::ios::binary) << contents;
    console_ = std::make_unique<platform::HeadlessConsole>(&clock_, keys);
    // Turns a wait for a key that the script lacks into a test failure instead of an endless poll.
    console_->OnScriptUsedUp([] { throw std::runtime_error("waited for a key too many"); });
    keyboard_ = std::make_unique<Keyboard>(*console_, clock_);
    screen_ = std::make_unique<Screen>(*console_, clock_, ScreenEnvironment{});
    screen_->ScrInit(nullptr);
    ReadParameterFile(path_, &attributes_, *screen_, *keyboard_);
  }

  static std::string Row(const platform::Snapshot& s, int row) {
    // Screen rows count from 1, the snapshot's rows from 0.
    return s.text[static_cast<size_t>(row - 1)];
  }
  static std::string Padded(std::string text) {
    // This cuts as well as pads, so a title made long by the temporary path is compared on its
    // first 80 characters only.
    text.resize(80, ' ');
    return text;
  }

  // Members are destroyed in reverse order, so at teardown the clock and console outlast the
  // keyboard and screen that refer to them.
  platform::VirtualClock clock_;
  fs::path dir_;
  std::string path_;
  std::unique_ptr<platform::HeadlessConsole> console_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Screen> screen_;
  DisplayAttributes attributes_;
};

// Three of the seven lines are wrong, and the script has a snapshot and a key (x, y, z) for each.
// The good lines between them must still take effect.
TEST_F(ParameterFileTest, WrongLinesAreReportedOneByOne) {
  Run("av = 31\r\n"
      "AV=0\n"
      "\n"
      "COLOR=3\n"
      "SNOW=YES\n"
      "ev=79\n"
      "SNOW=1\n",
      "<snapshot zero>x<wait 20ms><snapshot color>y<wait 20ms><snapshot snow>z");
  // Set by the first line; the refused "AV=0" after it must not disturb it.
  EXPECT_EQ(attributes_.av, 0x1F);
  EXPECT_EQ(attributes_.iv, 0x07);
  EXPECT_EQ(attributes_.ev, 0x4F);
  // Turned on by "SNOW=YES" and kept through the refused "SNOW=1".
  EXPECT_TRUE(screen_->state().snow);
  // Keys left over would mean that a report did not wait.
  EXPECT_TRUE(console_->ScriptUsedUp());

  const std::vector<platform::Snapshot>& shots = console_->Snapshots();
  // Stops the test on a wrong count, as the loop below uses the same index for expected.
  ASSERT_EQ(shots.size(), 3u);
  const std::string title = Padded("****** ERROR in Parameter Setup File " + path_ + " ******");
  struct Expected {
    std::string row2, row3;
  } expected[] = {
      {"Invalid Parameter : 0, In Line : ", "AV=0"},
      {"Unknown Command In Line : ", "COLOR=3"},
      {"Invalid Parameter : 1, In Line : ", "SNOW=1"},
  };
  for (size_t i = 0; i < shots.size(); ++i) {
    SCOPED_TRACE(shots[i].label);
    EXPECT_EQ(Row(shots[i], 1), title);
    EXPECT_EQ(Row(shots[i], 2), Padded(expected[i].row2));
    EXPECT_EQ(Row(shots[i], 3), Padded(expected[i].row3));
    // The report has three rows; the rest of the cleared area must be blank.
    for (int row = 4; row <= 8; ++row) EXPECT_EQ(Row(shots[i], row), Padded("")) << row;
    for (int row = 1; row <= 8; ++row) {
      // Two hex digits stand for one cell, so this checks the first three cells of each row.
      EXPECT_EQ(shots[i].attributes[static_cast<size_t>(row - 1)].substr(0, 6), "0F0F0F") << row;
    }
  }
}

// The last text splits its literal after \x1A because a hex escape takes in every hex digit that
// follows, and the "A" of "AV" is one.
TEST_F(ParameterFileTest, GoodFileAndMissingFileWaitForNothing) {
  // An end-of-file byte (from an old editor) ends the text: the value before
  // it counts, and the wrong line after it is never read.
  for (const std::string& contents : {"IV=112\nSNOW=N\n"s, "SNOW=N\r\nIV=112\x1A"s,
                                     "IV=112\r\nSNOW=N\r\n\x1A" "AV=0\r\n"s}) {
    SCOPED_TRACE(contents);
    // Without this reset, the 112 from the previous text would hide a failure to read IV.
    attributes_ = DisplayAttributes{};
    // The empty script makes any wait for a key fail the test.
    Run(contents, "");
    EXPECT_EQ(attributes_.iv, 112);
    EXPECT_EQ(attributes_.av, 0x70);
    EXPECT_FALSE(screen_->state().snow);
  }
  DisplayAttributes untouched;
  // Uses the screen and keyboard left by the last Run, whose script has no key to give, so a
  // report here would fail too.
  ReadParameterFile((dir_ / "MISSING.SET").string(), &untouched, *screen_, *keyboard_);
  EXPECT_EQ(untouched.av, 0x70);
  EXPECT_EQ(untouched.iv, 0x07);
  EXPECT_EQ(untouched.ev, 0x0F);
}

}  // namespace
}  // namespace zr::screen

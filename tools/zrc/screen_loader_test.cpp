// The delivered screen and help files, loaded by the screen layer's own
// loader exactly as the programs load them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "runtime/platform/clock.h"
#include "runtime/screen/screen_file.h"
#include "runtime/screen/screen_test_console.h"
#include "tools/zrc/compiler.h"

namespace zr::zrc {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory and a Screen on a test console. A test calls Build to compile
// a resource into that directory, then loads it by bare name, which the screen resolves through
// find_support_file.
class DeliveredScreenFiles : public ::testing::Test {
 protected:
  DeliveredScreenFiles()
      : console_(25),
        clock_(platform::LocalTime{}),
        dir_(fs::temp_directory_path() /
             ("zrc_screen_loader_test_" +
              std::to_string(std::random_device{}()))) {
    fs::create_directories(dir_);
    screen::ScreenEnvironment env;
    // The lambda reads dir_ through this, so it must not outlive the fixture. A name that Build
    // has not written yields an empty path.
    env.find_support_file = [this](std::string_view name) -> std::string {
      const fs::path p = dir_ / std::string(name);
      return fs::exists(p) ? p.string() : std::string();
    };
    screen_ = std::make_unique<screen::Screen>(console_, clock_,
                                               std::move(env));
    screen_->ScrInit(nullptr);
  }
  ~DeliveredScreenFiles() override { fs::remove_all(dir_); }

  // Compiles resources/NAME.txt into the test directory.
  void Build(const std::string& name) {
    std::ifstream in(fs::path(ZR_RESOURCES_DIR) / (name + ".txt"),
                     std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string source((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    std::vector<uint8_t> bytes;
    ResourceKind kind;
    CompileError error;
    // A failed assertion returns from Build only, before the output file is created; the calling
    // test still goes on to its own load check.
    ASSERT_TRUE(Compile(source, &bytes, &kind, &error)) << error.message;
    // The stream is closed when Build returns, so the file is complete before a test loads it.
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  screen::testing::TestConsole console_;
  platform::VirtualClock clock_;
  fs::path dir_;
  // Declared last and so destroyed first, while the console, the clock and the directory name
  // still exist.
  std::unique_ptr<screen::Screen> screen_;
};

TEST_F(DeliveredScreenFiles, EveryScreenAndHelpFileLoads) {
  const struct {
    const char* name;
    int first_id, last_id;
    bool main_window;
  } files[] = {{"KEEPSAKE.ZRW", 1, 1, true},
               {"KEEPSAKE.ZRH", 1, 11, false},
               {"BASIC.DSW", 1, 1, false},
               {"BASIC.DSH", 1, 2, false}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    Build(f.name);
    screen::ScreenFile file;
    file.name = f.name;
    ASSERT_EQ(screen::ScreenFileLoad(*screen_, &file),
              screen::kScreenFileLoaded);
    EXPECT_EQ(file.lines_needed, 25);
    EXPECT_EQ(file.main_window.get() != nullptr, f.main_window);
    // EXPECT rather than ASSERT, so one run reports each missing id of the range.
    for (int id = f.first_id; id <= f.last_id; ++id) {
      EXPECT_NE(file.window(id), nullptr) << "window " << id;
    }
  }
}

TEST_F(DeliveredScreenFiles, FormPageShowsItsLabelsOnScreen) {
  Build("KEEPSAKE.ZRW");
  screen::ScreenFile file;
  file.name = "KEEPSAKE.ZRW";
  ASSERT_EQ(screen::ScreenFileLoad(*screen_, &file), screen::kScreenFileLoaded);
  screen::Window* form = file.window(1);
  ASSERT_NE(form, nullptr);
  // Only the characters are compared. The third argument is the number of cells and must equal the
  // length of the expected text: " Type of Item" is 13 with its leading blank, " Memo" is 5.
  std::string characters;
  std::string attributes;
  screen_->WinReadCells(1, 2, 13, form, &characters, &attributes);
  EXPECT_EQ(characters, " Type of Item");
  screen_->WinReadCells(1, 13, 5, form, &characters, &attributes);
  EXPECT_EQ(characters, " Memo");
  screen_->WinReadCells(18, 9, 10, form, &characters, &attributes);
  EXPECT_EQ(characters, std::string(10, ' '));
}

}  // namespace
}  // namespace zr::zrc

#include "apps/menu/file_picker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zr::qx {
namespace {

TEST(FilePickerTest, MasksSplitIntoDirectoryAndPatterns) {
  EXPECT_EQ(MaskDirectory("/data/menus/*.MEN"), "/data/menus/");
  EXPECT_EQ(MaskDirectory("*.MEN"), "");
  EXPECT_EQ(MaskPatterns("/d/*.EXE, *.COM,*.BAT"), (std::vector<std::string>{"*.EXE", "*.COM", "*.BAT"}));
  EXPECT_EQ(MaskPatterns("/d/"), (std::vector<std::string>{"*"}));
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {"KEEPSAKE.MEN", "*.MEN", true}, {"keepsake.men", "*.MEN", true}, {"A.MENU", "*.MEN", false},
      {"A1.TXT", "A?.TXT", true},      {"A.TXT", "A?.TXT", false},      {"x", "*", true},
      {"abc", "a*c", true},            {"abd", "a*c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name;
}

TEST(FilePickerTest, ListsFilesThenDirectoriesAfterABlankRow) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qx_picker_list";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "sub");
  std::filesystem::create_directories(dir / ".hidden_dir");
  for (const char* name : {"B.MEN", "A.MEN", "C.TXT", ".H.MEN", "a very long name.MEN"}) {
    std::ofstream(dir / name) << "x";
  }
  const std::vector<PickerEntry> entries = ListPickerEntries(dir.string() + "/", {"*.MEN", "*.TXT"});
  std::vector<std::string> shown;
  for (const PickerEntry& e : entries) shown.push_back(e.Shown());
  // Character order: capitals before small letters.
  const std::vector<std::string> expected = {"A.MEN", "B.MEN", "C.TXT", "a very long name.MEN",
                                             "", "", "", "",
                                             "sub/", std::string(kParentEntry)};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(ListPickerEntries("/", {"no-such-file-here"}).back().kind, PickerEntry::kDirectory);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zr::qx

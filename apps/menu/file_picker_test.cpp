/*
 * Checks the picker's helper functions without a window or keyboard: mask splitting, pattern
 * matching, directory listing, conversion to screen bytes and prefix search. The listing test
 * works on real files in a directory of its own under the system's temporary directory; the others
 * run on fixed tables and literals.
 */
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
  // A pattern has to take in the whole name, so "*.MEN" refuses A.MENU, and "?" stands for exactly
  // one character, so "A?.TXT" refuses A.TXT.
  const Case cases[] = {
      {"KEEPSAKE.MEN", "*.MEN", true}, {"keepsake.men", "*.MEN", true}, {"A.MENU", "*.MEN", false},
      {"A1.TXT", "A?.TXT", true},      {"A.TXT", "A?.TXT", false},      {"x", "*", true},
      {"abc", "a*c", true},            {"abd", "a*c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name;
}

TEST(FilePickerTest, ListsFilesThenDirectoriesAfterABlankRow) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qx_picker_list";
  // Files left by a run that stopped early would show up in the listing.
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
  // The root gets no parent entry, so the last one is a directory; this counts on the root having
  // at least one subdirectory that is not hidden.
  EXPECT_EQ(ListPickerEntries("/", {"no-such-file-here"}).back().kind, PickerEntry::kDirectory);
  std::filesystem::remove_all(dir);
}

TEST(FilePickerTest, NamesAreShownThroughCodePage437) {
  struct Case {
    std::string utf8;
    std::string shown;
  };
  // "\xFF" and "byte" are written apart because a hex escape takes in every hex digit that
  // follows, and b is one.
  const Case cases[] = {
      {"plain.MEN", "plain.MEN"},
      {"cr\xC3\xA8me", "cr\x8A" "me"},        // è has its code page 437 byte
      {"\xE2\x82\xAC.txt", "?.txt"},       // the euro sign has none
      {"bad\xFF" "byte", "bad?byte"},           // not UTF-8
      {"tab\there\x1B" "[2J", "tab?here?[2J"},  // control characters never reach the screen
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenText(c.utf8), c.shown) << c.utf8;
}

TEST(FilePickerTest, TypedLettersFindNamesOfFilesAndDirectories) {
  const std::vector<PickerEntry> entries = {
      {PickerEntry::kFile, "alpha.txt"},   {PickerEntry::kFile, "summary.txt"},
      {PickerEntry::kFile, "zeta.txt"},    {PickerEntry::kBlank, ""},
      {PickerEntry::kDirectory, "subdir"}, {PickerEntry::kDirectory, "\xC3\xA9t\xC3\xA9"},
      {PickerEntry::kParent, ""},
  };
  struct Case {
    std::string prefix;
    int index;
  };
  // "su" stops at summary.txt before it gets to subdir; "b" begins no name and falls to the first
  // file not before it; "[" is found through the parent's shown text, as its name is empty.
  const Case cases[] = {
      {"su", 1},  {"sub", 4}, {"SUBD", 4}, {"z", 2}, {"\x82", 5},  // é typed as its byte
      {"[", 6},   {"b", 1},   {"zz", -1},  {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindByPrefix(entries, c.prefix), c.index) << c.prefix;
}

}  // namespace
}  // namespace zr::qx

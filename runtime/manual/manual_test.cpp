/*
 * Follows a manual through its states: closed, opened, loaded and unavailable. Load with a name
 * only opens the file; the tables are read at the first OpenViewer or by Load(""), so damage to a
 * file comes to light there. Many tests build an image in memory, write it into the rig's
 * directory, sometimes spoil the bytes or cut the file, and then check the state, the error caught
 * in a screen snapshot and that no window is left. The later tests cover the help hook, the exit
 * step, a taller screen and the manual delivered with the program.
 */
#include "runtime/manual/manual.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "runtime/fields/dialogs.h"
#include "runtime/manual/manual_test_rig.h"
#include "runtime/manual/viewer.h"

namespace zr::manual {
namespace {

using testing::NumberedPages;
using testing::Page;
using testing::Rig;

std::vector<uint8_t> Encode(const format::ManualImage& image) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(format::EncodeManual(image, &bytes, &error)) << error;
  return bytes;
}

// Stores the value low byte first, as 1 << 30 becomes 0, 0, 0, 64. It overwrites in place, so at +
// 3 must lie inside the bytes; the cast to unsigned keeps the shifts free of the sign.
void PutInt32(std::vector<uint8_t>* bytes, size_t at, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

format::ManualHeader HeaderOf(const std::vector<uint8_t>& bytes) {
  return format::DecodeHeader(std::span<const uint8_t, format::kHeaderSize>(bytes.data(),
                                                                           format::kHeaderSize));
}

// Every file of a directory with its contents.
std::map<std::string, std::string> Contents(const std::filesystem::path& dir) {
  // Taken before and after a step, two such maps show whether a file was added, removed or
  // changed.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files[entry.path().filename().string()] = testing::ReadAll(entry.path().string());
  }
  return files;
}

TEST(Manual, LoadOpensTheNamedFileAndTheFirstOpeningReadsIt) {
  Rig rig("<Esc>");
  EXPECT_EQ(rig.manual.state(), ManualState::kClosed);
  EXPECT_FALSE(rig.manual.Available());
  format::ManualImage image = NumberedPages(5);
  image.title = "The Title";
  // Chapter 1 covers pages 1 to 3 and chapter 2 pages 4 to 5, which gives the chapter answers
  // below.
  image.chapter_first_pages = {1, 4};
  image.index = {"Alpha,1"};
  image.overview = {{"1", "One", "1"}};
  rig.LoadManual(image);
  EXPECT_EQ(rig.manual.state(), ManualState::kOpened);
  EXPECT_TRUE(rig.manual.Available());
  EXPECT_EQ(rig.manual.path(), rig.dir.File("TEST.MAN"));

  // No Load("") was called, so the opening itself has to read the tables.
  rig.manual.OpenViewer();
  EXPECT_EQ(rig.manual.state(), ManualState::kLoaded);
  EXPECT_EQ(rig.screen.hint_window(), nullptr);
  const ManualTables& tables = rig.manual.tables();
  EXPECT_EQ(tables.title, "The Title");
  EXPECT_EQ(tables.page_count(), 5);
  EXPECT_EQ(tables.chapter_count(), 2);
  EXPECT_EQ(tables.ChapterOf(3), 1);
  EXPECT_EQ(tables.ChapterOf(4), 2);
  EXPECT_EQ(tables.ChapterFirstPage(3), 6);  // the page after the last chapter
  EXPECT_EQ(tables.index_screens.size(), 1u);
  EXPECT_EQ(tables.overview_screens.size(), 1u);
  EXPECT_EQ(tables.geometry, (Geometry{78, 20}));

  rig.manual.Exit();
  EXPECT_EQ(rig.manual.state(), ManualState::kClosed);
  EXPECT_FALSE(rig.manual.Available());
}

TEST(Manual, LoadRules) {
  struct Case {
    const char* what;
    std::vector<std::string> loads;  // "" reads the opened manual
    ManualState state;
    std::string title;  // of the manual read, when loaded
  } cases[] = {
      {"a missing file is unavailable", {"MISSING.MAN"}, ManualState::kUnavailable, ""},
      {"an empty name before any load does nothing", {""}, ManualState::kClosed, ""},
      {"an empty name reads the opened manual", {"ONE.MAN", ""}, ManualState::kLoaded, "One"},
      {"a name while opened takes its place at once", {"ONE.MAN", "TWO.MAN", ""},
       ManualState::kLoaded, "Two"},
      {"a name while loaded puts the manual aside", {"ONE.MAN", "", "TWO.MAN"},
       ManualState::kOpened, ""},
      {"a missing name puts the loaded one aside too", {"ONE.MAN", "", "MISSING.MAN"},
       ManualState::kUnavailable, ""},
      {"an unavailable manual is not read", {"MISSING.MAN", ""}, ManualState::kUnavailable, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig("");
    format::ManualImage one = NumberedPages(2);
    one.title = "One";
    format::ManualImage two = NumberedPages(3);
    two.title = "Two";
    testing::WriteManual(rig.dir.File("ONE.MAN"), one);
    testing::WriteManual(rig.dir.File("TWO.MAN"), two);
    // Load gives true even for a missing file here, so the outcome is read from state() instead.
    for (const std::string& name : c.loads) EXPECT_TRUE(rig.manual.Load(name));
    EXPECT_EQ(rig.manual.state(), c.state);
    if (c.state == ManualState::kLoaded) {
      EXPECT_EQ(rig.manual.tables().title, c.title);
    }
  }
}

TEST(Manual, NewLoadStartsAgainAtPageOneWithoutAnOutputDevice) {
  Rig rig("<PgDn><PgDn><Esc>");
  rig.LoadManual(NumberedPages(4));
  rig.manual.OpenViewer();
  EXPECT_EQ(rig.manual.view().page, 3);
  // Set by hand, to show that a new load clears it along with the page.
  rig.manual.view().device = "PRN";
  rig.LoadManual(NumberedPages(4));
  EXPECT_EQ(rig.manual.view().page, 1);
  EXPECT_TRUE(rig.manual.view().device.empty());
}

TEST(Manual, UnreadableFilesShowTheErrorAndBecomeUnavailable) {
  format::ManualImage image = NumberedPages(3);
  image.index = {"Alpha,1", "Beta,2"};
  image.overview = {{"1", "One", "1"}};
  // Each case spoils one thing in a copy of this good file, so the failure comes from that one
  // thing. The 32-bit offsets at bytes 0, 4 and 8 place the tables, the overview and the index.
  const std::vector<uint8_t> good = Encode(image);
  const format::ManualHeader header = HeaderOf(good);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>*)> damage;
  } cases[] = {
      {"shorter than its header", [](std::vector<uint8_t>* b) { b->resize(10); }},
      {"no page", [](std::vector<uint8_t>* b) {
         (*b)[12] = 1;
         (*b)[13] = 0;
       }},
      {"tables beyond the end", [](std::vector<uint8_t>* b) { PutInt32(b, 0, 1 << 30); }},
      {"tables before the pages", [](std::vector<uint8_t>* b) { PutInt32(b, 0, 4); }},
      {"page offsets running backwards",
       [&](std::vector<uint8_t>* b) { PutInt32(b, header.tables_offset + 4, 16 - 1); }},
      {"index section beyond the end",
       [](std::vector<uint8_t>* b) { PutInt32(b, 8, static_cast<int32_t>(b->size() + 1)); }},
      {"overview after the index", [&](std::vector<uint8_t>* b) {
         PutInt32(b, 4, header.index_offset + 1);
       }},
      {"index line cut by the end of the file", [](std::vector<uint8_t>* b) { b->pop_back(); }},
      {"index section starting inside the overview",
       [&](std::vector<uint8_t>* b) { PutInt32(b, 8, header.index_offset - 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig("<snapshot error><Enter>");
    std::vector<uint8_t> bytes = good;
    c.damage(&bytes);
    testing::WriteBytes(rig.dir.File("BAD.MAN"), bytes);
    rig.manual.Load("BAD.MAN");
    // Even the file cut to 10 bytes gets this far: a load by name does not reject it, so the
    // failure below comes from the reading.
    ASSERT_EQ(rig.manual.state(), ManualState::kOpened);
    rig.manual.OpenViewer();
    EXPECT_EQ(rig.manual.state(), ManualState::kUnavailable);
    EXPECT_FALSE(rig.manual.Available());
    EXPECT_TRUE(rig.ShotContains("error", std::string(kReadFailureText)));
    EXPECT_TRUE(rig.ShotContains("error", " ERROR "));
    EXPECT_TRUE(rig.screen.windows().empty());
  }
}

TEST(Manual, FileCutShortWhileInUseClosesTheViewerAndTouchesNothingElse) {
  // The first Esc closes the first viewer; the snapshot and Enter belong to the error of the
  // second opening.
  Rig rig("<Esc><snapshot error><Enter>");
  rig.LoadManual(NumberedPages(3));
  testing::WriteBytes(rig.dir.File("KEEPSK1.DAT"), {1, 2, 3});
  rig.manual.OpenViewer();
  ASSERT_EQ(rig.manual.state(), ManualState::kLoaded);
  std::filesystem::resize_file(rig.dir.File("TEST.MAN"), 16);
  // Taken after the cut, so that a difference can come only from the opening that follows.
  const auto before = Contents(rig.dir.path());
  rig.manual.OpenViewer();  // page 1 cannot be read any more
  EXPECT_EQ(rig.manual.state(), ManualState::kUnavailable);
  EXPECT_TRUE(rig.ShotContains("error", std::string(kReadFailureText)));
  EXPECT_TRUE(rig.screen.windows().empty());
  EXPECT_EQ(Contents(rig.dir.path()), before);
  rig.manual.OpenViewer();  // does nothing now: no key is read
  EXPECT_TRUE(rig.console.ScriptUsedUp());
}

TEST(Manual, ReadFailureWhileTurningPagesEndsTheViewer) {
  Rig rig("<snapshot error><Enter>");
  rig.LoadManual(NumberedPages(3));
  ASSERT_TRUE(rig.manual.Load(""));
  Viewer viewer(rig.manual);
  ASSERT_TRUE(viewer.Open());
  // Cut after the viewer has opened: the next page must be read from the file, and at 20 bytes it
  // is no longer there.
  std::filesystem::resize_file(rig.dir.File("TEST.MAN"), 20);
  EXPECT_FALSE(viewer.HandleKey(screen::key::kPgDn, true));
  EXPECT_TRUE(viewer.failed());
  EXPECT_EQ(rig.manual.state(), ManualState::kUnavailable);
  EXPECT_TRUE(rig.ShotContains("error", std::string(kReadFailureText)));
}

TEST(Manual, F1InContextHelpOpensTheViewer) {
  Rig rig("<snapshot help><F1><snapshot viewer><Esc>");
  format::ManualImage image = NumberedPages(1);
  image.title = "Collector's Manual";
  rig.LoadManual(image);
  // Start puts the manual into the hook that the context help asks; without it F1 in the help
  // would have nothing to open.
  rig.manual.Start(nullptr);
  fields::ContextHelp(rig.context, nullptr);
  EXPECT_TRUE(rig.ShotContains("help", "\u258CF1-Online Manual\u2590"));
  EXPECT_TRUE(rig.ShotContains("viewer", "Collector's Manual"));
  EXPECT_TRUE(rig.ShotContains("viewer", "Page text 1"));
  EXPECT_EQ(rig.manual.state(), ManualState::kLoaded);
  EXPECT_TRUE(rig.screen.windows().empty());
}

TEST(Manual, NoHookWithoutAManualAndNoneAfterTheLayerIsGone) {
  Rig rig("");
  rig.manual.Start(nullptr);
  EXPECT_FALSE(rig.fields.manual.IsAvailable());
  rig.LoadManual(NumberedPages(1));
  // Start is not called again: the hook answers from the manual's present state.
  EXPECT_TRUE(rig.fields.manual.IsAvailable());
  platform::ExitSteps steps;
  {
    // A second manual takes the hook over from the first, and its destruction empties it. So the
    // answer below is false although the first manual still has its file open.
    Manual other(ManualContext{rig.context, nullptr, nullptr});
    other.Start(&steps);
  }
  EXPECT_FALSE(rig.fields.manual.IsAvailable());
  steps.RunAll();  // the step of a manual that is gone does nothing
}

TEST(Manual, ExitStepClosesTheManual) {
  Rig rig("");
  platform::ExitSteps steps;
  // The step is handed over before a manual is loaded; it closes the one that is open when it
  // runs.
  rig.manual.Start(&steps);
  rig.LoadManual(NumberedPages(1));
  ASSERT_TRUE(rig.manual.Load(""));
  steps.RunAll();
  EXPECT_EQ(rig.manual.state(), ManualState::kClosed);
  EXPECT_FALSE(rig.manual.file().is_open());
}

TEST(Manual, TallerScreenLaysTheScreensOutAgain) {
  Rig rig("");
  format::ManualImage image = NumberedPages(1);
  for (int i = 0; i < 60; ++i) image.index.push_back("Entry" + std::to_string(100 + i) + ",1");
  rig.LoadManual(image);
  ASSERT_TRUE(rig.manual.Load(""));
  const size_t short_screens = rig.manual.tables().index_screens.size();
  rig.screen.ScrToggleLines();
  ASSERT_EQ(rig.screen.rows(), 50);
  // The screens depend on the window's height, so Prepare has to lay them out again for the new
  // geometry. 50 screen rows give a height of 45, and higher screens hold more entries, so there
  // are fewer of them.
  ASSERT_TRUE(rig.manual.Prepare(rig.manual.WindowGeometry()));
  EXPECT_EQ(rig.manual.tables().geometry, (Geometry{78, 45}));
  EXPECT_LT(rig.manual.tables().index_screens.size(), short_screens);
}

TEST(Manual, DeliveredManualOpensAndEveryPageShows) {
  // The delivered file lies in the build directory, so it must have been put there before this
  // test runs.
  const std::string path = std::string(ZR_BUILD_DIR) + "/share/keepsake/KEEPSAKE.MAN";
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  Rig rig("");
  rig.manual.Load(path);
  ASSERT_EQ(rig.manual.state(), ManualState::kOpened);
  ASSERT_TRUE(rig.manual.Load(""));
  const ManualTables& tables = rig.manual.tables();
  EXPECT_GT(tables.page_count(), 1);
  EXPECT_GT(tables.chapter_count(), 1);
  EXPECT_FALSE(tables.title.empty());
  Viewer viewer(rig.manual);
  ASSERT_TRUE(viewer.Open());
  for (int page = 1; page <= tables.page_count(); ++page) {
    SCOPED_TRACE(page);
    viewer.ShowPage(page, 1);
    EXPECT_FALSE(rig.manual.file().failed());
    EXPECT_GT(viewer.line_count(), 0);
    EXPECT_EQ(rig.manual.view().page, page);
  }
  // Every screen of the overview and the index lays out.
  for (const ScreenStart& start : tables.index_screens) {
    // The results are dropped: a failed read stays recorded in the file, so the one check at the
    // end covers the whole walk. 39 is half of the window's 78 columns, as for printing.
    LayOutIndexScreen(rig.manual.file(), start, tables.file_size, 39, 20);
  }
  for (const ScreenStart& start : tables.overview_screens) {
    LayOutOverviewScreen(rig.manual.file(), start.offset, tables.header.index_offset, 78, 20);
  }
  EXPECT_FALSE(rig.manual.file().failed());
}

}  // namespace
}  // namespace zr::manual

/*
 * Tests loading screen files into a live screen, loading single windows with WinLoad, and the
 * Reader that both draw their bytes from. The file tests build bytes by hand, write them to a
 * temporary directory of their own and load them through a screen that runs on a test console and
 * a virtual clock. They check the result code, the loaded windows and the state left in the
 * screen, above all after failures. The Reader tests need no screen and run on memory sources, one
 * of which can be told to fail.
 */
#include "runtime/screen/screen_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "runtime/platform/clock.h"
#include "runtime/screen/screen_test_console.h"

namespace zr::screen {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::TestConsole;

void Append(Bytes* out, const Bytes& more) {
  out->insert(out->end(), more.begin(), more.end());
}

// A window record written out byte by byte: single frame, title position 1.
Bytes Record(uint8_t id, int16_t column, int16_t row, uint8_t width,
             uint8_t height, const std::string& title = "") {
  // Signed positions are split into low and high byte by hand, so -2 would give FE FF.
  Bytes b = {id,
             static_cast<uint8_t>(column & 0xFF),
             static_cast<uint8_t>((column >> 8) & 0xFF),
             static_cast<uint8_t>(row & 0xFF),
             static_cast<uint8_t>((row >> 8) & 0xFF),
             width,
             height,
             0x1F,
             0x1E,
             0x08,
             196, 191, 179, 217, 196, 192, 179, 218,
             1,
             static_cast<uint8_t>(title.size())};
  // Titles must stay within 40 bytes: the resize would cut a longer one while the length byte
  // still gave its full size.
  b.insert(b.end(), title.begin(), title.end());
  b.resize(60, 0);
  return b;
}

// The length is cast to one byte, so text may have at most 255 characters.
Bytes Text(uint8_t attribute, uint8_t column, uint8_t row,
           const std::string& text) {
  Bytes b = {1, attribute, column, row, static_cast<uint8_t>(text.size())};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// A window block: record, texts, closing flag.
Bytes Block(uint8_t id, const std::string& label, uint8_t width = 20,
            uint8_t height = 5) {
  // Position (5, 3) and the title made from the id are fixed; several tests below rely on them.
  Bytes b = Record(id, 5, 3, width, height, "W" + std::to_string(id));
  // The label starts at buffer cell (2, 1), where the tests look for it with BufferText.
  Append(&b, Text(0x1E, 2, 1, label));
  Append(&b, Text(0x70, 1, 2, "second"));
  b.push_back(0);
  return b;
}

// Three bytes each for date, time, lock status and path, in that order.
const Bytes kStatus = {2, 1, 0, 70, 1, 2, 60, 25, 0, 3, 24, 0};

// Header with a main window and status positions.
Bytes FullHeader(uint8_t lines = 1) {
  // With the 81 bytes of the main window's block the header is 4 + 81 + 1 + 12 + 1 = 99 bytes
  // long.
  Bytes b = {lines, 176, 0x17, 1};
  Append(&b, Block(0, "main"));
  b.push_back(1);
  Append(&b, kStatus);
  b.push_back(0);
  return b;
}

// Gives each test a directory, a console, a clock and an initialized screen. Derived fixtures
// change only the number of terminal rows.
class ScreenFileTest : public ::testing::Test {
 protected:
  // The directory name joins the test's name with a random number, so runs at the same time do not
  // share files.
  explicit ScreenFileTest(int terminal_rows = 50)
      : console_(terminal_rows),
        clock_(platform::LocalTime{}),
        dir_(std::filesystem::temp_directory_path() /
             ("zr_screen_file_test_" +
              std::string(::testing::UnitTest::GetInstance()
                              ->current_test_info()
                              ->name()) +
              "_" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(dir_);
    ScreenEnvironment env;
    // The function captures this and reads dir_ on each call, so the screen must not outlive the
    // fixture.
    env.find_support_file = [this](std::string_view name) -> std::string {
      const std::filesystem::path p = dir_ / std::string(name);
      return std::filesystem::exists(p) ? p.string() : std::string();
    };
    screen_ = std::make_unique<Screen>(console_, clock_, std::move(env));
    screen_->ScrInit(nullptr);
  }
  ~ScreenFileTest() override { std::filesystem::remove_all(dir_); }

  void Write(const std::string& name, const Bytes& bytes) {
    // Binary mode matters on Windows, where text mode would write a byte of 10 as two bytes. The
    // stream closes on return, so the file is complete before Load reads it.
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  // Passes the bare name; a successful load replaces file->name with the path that was found.
  int Load(const std::string& name, const Bytes& bytes, ScreenFile* file) {
    Write(name, bytes);
    file->name = name;
    return ScreenFileLoad(*screen_, file);
  }

  // Reads n characters from the window's own buffer, not from the console. Column and row count
  // from 1: in a window 20 wide, (2, 1) is index 1 and (1, 2) is index 20. Nothing checks the
  // range, so n must stay inside the buffer.
  static std::string BufferText(const Window* w, int column, int row, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      s += static_cast<char>(
          CellCharacter(w->buffer[(row - 1) * w->width + column - 1 + i]));
    }
    return s;
  }

  // The order matters: members are destroyed from last to first, so screen_ goes before the
  // console and clock it was given.
  TestConsole console_;
  platform::VirtualClock clock_;
  std::filesystem::path dir_;
  std::unique_ptr<Screen> screen_;
};

TEST_F(ScreenFileTest, LoadsMainWindowStatusPositionsAndWindowsById) {
  Bytes bytes = FullHeader();
  Append(&bytes, Block(3, "three"));
  Append(&bytes, Block(200, "two hundred"));
  ScreenFile file;
  ASSERT_EQ(Load("KEEPSAKE.ZRW", bytes, &file), kScreenFileLoaded);
  EXPECT_EQ(file.name, (dir_ / "KEEPSAKE.ZRW").string());
  EXPECT_EQ(file.lines_needed, 25);
  EXPECT_EQ(file.background_character, 176);
  EXPECT_EQ(file.background_attribute, 0x17);
  EXPECT_EQ(screen_->state().background_character, 176);
  EXPECT_EQ(screen_->state().background_attribute, 0x17);
  ASSERT_NE(file.main_window.get(), nullptr);
  EXPECT_EQ(BufferText(file.main_window.get(), 2, 1, 4), "main");
  const format::StatusPositions expected{
      {2, 1, 0}, {70, 1, 2}, {60, 25, 0}, {3, 24, 0}};
  EXPECT_EQ(screen_->status_positions(), expected);
  ASSERT_NE(file.window(3), nullptr);
  ASSERT_NE(file.window(200), nullptr);
  // Id 4 is not in the file, and id 0 belongs to the main window, which is reached through
  // main_window and not through the table.
  EXPECT_EQ(file.window(4), nullptr);
  EXPECT_EQ(file.window(0), nullptr);
  const Window* w = file.window(200);
  EXPECT_EQ(w->id, 200);
  EXPECT_EQ(w->column, 5);
  EXPECT_EQ(w->row, 3);
  EXPECT_EQ(w->width, 20);
  EXPECT_EQ(w->title, "W200");
  EXPECT_EQ(BufferText(w, 2, 1, 11), "two hundred");
  EXPECT_EQ(CellAttribute(w->buffer[20]), 0x70);  // "second" at (1, 2)
  // Loading only creates windows; opening them is left to the caller.
  for (const auto& window : screen_->windows()) EXPECT_FALSE(window->open);
  // The main window counts too, along with 3 and 200.
  EXPECT_EQ(screen_->windows().size(), 3u);
  // The load works through the screen's own reader and must leave it closed and unbuffered for the
  // next user.
  EXPECT_FALSE(screen_->reader().is_open());
  EXPECT_FALSE(screen_->reader().buffered());
}

TEST_F(ScreenFileTest, WindowsDisposedSinceTheLoadAreGoneFromTheFile) {
  Bytes bytes = FullHeader();
  Append(&bytes, Block(3, "three"));
  Append(&bytes, Block(4, "four"));
  ScreenFile file;
  ASSERT_EQ(Load("GONE.ZRW", bytes, &file), kScreenFileLoaded);
  Window* three = file.window(3);
  // The pointer in three is dead from here on, and the file must notice that by itself.
  screen_->WinDispose(three);
  EXPECT_EQ(file.window(3), nullptr);
  EXPECT_NE(file.window(4), nullptr);
  screen_->WinDisposeAll();
  // Has the id and size of the disposed window, so a lookup that went by id alone would wrongly
  // find it.
  const Window* later = screen_->WinCreate({.width = 20, .height = 5, .id = 4});
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(file.window(4), nullptr) << "a later window is not the file's";
  EXPECT_EQ(file.main_window.get(), nullptr);
}

TEST_F(ScreenFileTest, WithoutMainWindowTheWindowsFollowAtOnce) {
  // Set before the load to show that a file without positions leaves the screen's values alone.
  screen_->status_positions().date = {9, 9, 9};
  Bytes bytes = {1, ' ', 0x0F, 0};
  Append(&bytes, Block(1, "one"));
  ScreenFile file;
  ASSERT_EQ(Load("BASIC.DSW", bytes, &file), kScreenFileLoaded);
  EXPECT_EQ(file.main_window.get(), nullptr);
  ASSERT_NE(file.window(1), nullptr);
  EXPECT_EQ(BufferText(file.window(1), 2, 1, 3), "one");
  EXPECT_EQ(screen_->status_positions().date, (format::StatusPosition{9, 9, 9}));
}

TEST_F(ScreenFileTest, MainWindowWithoutStatusPositions) {
  Bytes bytes = {25, ' ', 0x0F, 1};
  Append(&bytes, Block(0, "main"));
  // This 0 is section flag 2: no status positions follow, and the header ends.
  bytes.push_back(0);
  Append(&bytes, Block(7, "seven"));
  ScreenFile file;
  ASSERT_EQ(Load("A.ZRH", bytes, &file), kScreenFileLoaded);
  ASSERT_NE(file.main_window.get(), nullptr);
  ASSERT_NE(file.window(7), nullptr);
  EXPECT_EQ(screen_->status_positions(), format::StatusPositions{});
}

TEST_F(ScreenFileTest, RepeatedIdReplacesInTheTableButStaysInTheList) {
  Bytes bytes = {1, ' ', 0x0F, 0};
  Append(&bytes, Block(5, "first"));
  Append(&bytes, Block(5, "again"));
  ScreenFile file;
  ASSERT_EQ(Load("R.ZRW", bytes, &file), kScreenFileLoaded);
  // The later window takes the place in the table, while the first one still exists in the
  // screen's list, hence the count of 2.
  EXPECT_EQ(BufferText(file.window(5), 2, 1, 5), "again");
  EXPECT_EQ(screen_->windows().size(), 2u);
}

TEST_F(ScreenFileTest, WindowWithoutIdIsNotKept) {
  Bytes bytes = {1, ' ', 0x0F, 0};
  // Id 0 outside the main window's place: the load still succeeds, but only window 2 remains in
  // the screen's list.
  Append(&bytes, Block(0, "none"));
  Append(&bytes, Block(2, "two"));
  ScreenFile file;
  ASSERT_EQ(Load("Z.ZRW", bytes, &file), kScreenFileLoaded);
  EXPECT_NE(file.window(2), nullptr);
  EXPECT_EQ(screen_->windows().size(), 1u);
}

TEST_F(ScreenFileTest, MissingAndUnopenableFiles) {
  ScreenFile file;
  file.name = "NOWHERE.ZRW";
  // Left from an earlier load, the window still there: cleared.
  file.windows[4] = WindowRef(*screen_, screen_->WinCreate({.width = 5, .height = 1}));
  // A failed load must not leave entries of an earlier one, even though the window itself still
  // exists.
  EXPECT_EQ(ScreenFileLoad(*screen_, &file), kScreenFileNotFound);
  EXPECT_EQ(file.window(4), nullptr);
  // A directory passes the existence test of find_support_file but cannot be opened as a file,
  // which separates this result from not found.
  std::filesystem::create_directories(dir_ / "DIR.ZRW");
  file.name = "DIR.ZRW";
  EXPECT_EQ(ScreenFileLoad(*screen_, &file), kScreenFileNotOpened);
}

TEST_F(ScreenFileTest, WindowThatCannotBeMadeGivesEightAndDisposesAll) {
  Bytes bytes = FullHeader();
  Append(&bytes, Block(1, "one"));
  // A width of 81 makes the creation fail after the main window and window 1 have been made, so
  // both have to be disposed again.
  Append(&bytes, Block(2, "too wide", 81));
  Append(&bytes, Block(3, "never read"));
  ScreenFile file;
  EXPECT_EQ(Load("W.ZRW", bytes, &file), kScreenFileNoWindow);
  EXPECT_TRUE(screen_->windows().empty());
  EXPECT_EQ(file.main_window.get(), nullptr);
  EXPECT_EQ(file.window(1), nullptr);
}

TEST_F(ScreenFileTest, TruncatedFilesGiveOneHundred) {
  Bytes whole = FullHeader();
  Append(&whole, Block(1, "one"));
  Append(&whole, Block(2, "two"));
  // The header is 99 bytes and each window block 80, so the first window ends at 179 and the whole
  // file at 259.
  const size_t header = FullHeader().size();
  const size_t first_end = header + Block(1, "one").size();
  // Cuts inside the header, inside a record, inside a text item, before a
  // window's closing flag.
  const size_t cuts[] = {0, 1, 3, 2 + 30, header - 5, header + 10,
                         header + 63, first_end + 59, whole.size() - 1};
  // The cut at 32 falls in the main window's record, 94 in the status positions, 109 in the record
  // of window 1 and 162 in its first text item. At 238 the record of window 2 lacks one byte, and
  // at 258 only its closing flag is gone.
  for (const size_t cut : cuts) {
    ScreenFile file;
    const Bytes bytes(whole.begin(), whole.begin() + cut);
    EXPECT_EQ(Load("T.ZRW", bytes, &file), kScreenFileReadError) << cut;
    EXPECT_TRUE(screen_->windows().empty()) << cut;
    EXPECT_EQ(file.main_window.get(), nullptr);
  }
  // The same screen loads the whole file after all the failures, so none of them left it or its
  // reader unusable.
  ScreenFile file;
  EXPECT_EQ(Load("T.ZRW", whole, &file), kScreenFileLoaded);
}

TEST_F(ScreenFileTest, TallFileSwitchesToTheTallLineCount) {
  Bytes bytes = FullHeader(43);
  Append(&bytes, Record(1, 1, 1, 10, 40));  // only fits on 43 or more lines
  // Follows the record directly: a window without texts.
  bytes.push_back(0);
  ScreenFile file;
  ASSERT_EQ(Load("TALL.ZRW", bytes, &file), kScreenFileLoaded);
  EXPECT_EQ(file.lines_needed, 43);
  // The file asks for 43 lines, but this terminal's tall mode has 50. lines_needed keeps the
  // number from the file.
  EXPECT_EQ(screen_->rows(), 50);
  EXPECT_EQ(console_.Rows(), 50);
  EXPECT_NE(file.window(1), nullptr);
}

class ShortTerminalTest : public ScreenFileTest {
 protected:
  ShortTerminalTest() : ScreenFileTest(45) {}
};

TEST_F(ShortTerminalTest, TooFewLinesShowsTheMessageAndGivesTen) {
  struct Case {
    uint8_t lines;
    int result;
    int rows_after;
  };
  // The terminal can show 43 lines at most.
  const Case cases[] = {{43, kScreenFileLoaded, 43},
                        {50, kScreenFileTooFewLines, 43},
                        {1, kScreenFileLoaded, 43}};
  // The cases share one screen, so their order counts. The first switches to 43 lines, and the
  // last, which needs only 25, shows that the screen is not switched back.
  for (const Case& c : cases) {
    ScreenFile file;
    const int64_t before = clock_.MonotonicMs();
    EXPECT_EQ(Load("L.ZRW", FullHeader(c.lines), &file), c.result)
        << int(c.lines);
    EXPECT_EQ(screen_->rows(), c.rows_after) << int(c.lines);
    if (c.result == kScreenFileTooFewLines) {
      // The clock is virtual, so the wait of 4000 ms shows up in the difference without slowing
      // the test.
      EXPECT_EQ(clock_.MonotonicMs() - before, 4000);
      bool found = false;
      const std::string message =
          "Unsupported Video Mode, Not Enough Lines Available.  Needs :50";
      // The row is left open, but the message has to start in column 1 and still be on the console
      // after the load has returned.
      for (int r = 1; r <= console_.Rows(); ++r) {
        found = found || console_.TextAt(1, r, static_cast<int>(message.size())) == message;
      }
      EXPECT_TRUE(found);
      EXPECT_EQ(file.main_window.get(), nullptr);
    }
    // Removes the windows of this case so that the next one starts with none.
    screen_->WinDisposeAll();
  }
}

class NoTallLinesTest : public ScreenFileTest {
 protected:
  NoTallLinesTest() : ScreenFileTest(25) {}
};

// With 25 rows there is no tall mode to switch to, so the line count stays and no window is made.
TEST_F(NoTallLinesTest, FileNeedingFortyThreeLinesGivesTen) {
  ScreenFile file;
  EXPECT_EQ(Load("L.ZRW", FullHeader(43), &file), kScreenFileTooFewLines);
  EXPECT_EQ(screen_->rows(), 25);
  EXPECT_TRUE(screen_->windows().empty());
}

TEST_F(ScreenFileTest, FilesLargerThanOneBlockLoadWhole) {
  Bytes bytes = {1, ' ', 0x0F, 0};
  for (int id = 1; id <= 40; ++id) {
    Bytes b = Record(static_cast<uint8_t>(id), 1, 1, 60, 3);
    // The letter changes with the id, 'b' for 1 and 'a' for 26, so text taken from a neighbouring
    // window would show.
    Append(&b, Text(0x1F, 1, 1, std::string(50, 'a' + id % 26)));
    b.push_back(0);
    Append(&bytes, b);
  }
  // Each window takes 60 + 55 + 1 = 116 bytes, so the file has 4644. The check keeps the test
  // meaningful if the block size is raised: reads must cross at least two block borders.
  ASSERT_GT(bytes.size(), 2 * kReaderBlockSize);
  ScreenFile file;
  ASSERT_EQ(Load("BIG.ZRW", bytes, &file), kScreenFileLoaded);
  for (int id = 1; id <= 40; ++id) {
    ASSERT_NE(file.window(id), nullptr) << id;
    EXPECT_EQ(BufferText(file.window(id), 1, 1, 50),
              std::string(50, 'a' + id % 26));
  }
}

TEST_F(ScreenFileTest, WinLoadReplacesAWindowAndKeepsItsOpenState) {
  Bytes bytes = Block(9, "new one");
  Append(&bytes, Block(10, "closed"));
  Window* old = screen_->WinCreate({.column = 1,
                                    .row = 1,
                                    .width = 5,
                                    .height = 5,
                                    .fill_attribute = 0x1F,
                                    .border_attribute = 0x1F,
                                    .id = 1});
  // The new window has to take over this state, although the bytes hold nothing about it.
  screen_->WinSetOpen(old, true);
  Reader& reader = screen_->reader();
  reader.Attach(MakeMemorySource(bytes));
  // WinLoad replaces the window behind this reference. The count of 1 below shows that the old one
  // is gone, so old must not be used afterwards.
  Window* reference = old;
  EXPECT_EQ(WinLoad(*screen_, reader, reference), WinLoadResult::kLoaded);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->id, 9);
  EXPECT_TRUE(reference->open);
  EXPECT_EQ(screen_->windows().size(), 1u);
  // The window's buffer starts at column 5, row 3 and the text at its cell (2, 1), which gives
  // console column 5 + 2 - 1 = 6 in row 3.
  EXPECT_EQ(console_.TextAt(6, 3, 7), "new one");
  // A null reference means there is no window to replace, so the new one stays closed.
  Window* fresh = nullptr;
  EXPECT_EQ(WinLoad(*screen_, reader, fresh), WinLoadResult::kLoaded);
  EXPECT_FALSE(fresh->open);
  EXPECT_TRUE(reader.AtEnd());
  Window* past_end = nullptr;
  // No bytes are left, so the record cannot be read and the reference stays null.
  EXPECT_EQ(WinLoad(*screen_, reader, past_end), WinLoadResult::kReadError);
  EXPECT_EQ(past_end, nullptr);
  reader.Close();
}

TEST_F(ScreenFileTest, WinLoadReadsPastAWindowThatCannotBeMade) {
  Bytes bytes = Block(4, "too wide", 81);
  Append(&bytes, Block(5, "next"));
  Reader& reader = screen_->reader();
  reader.Attach(MakeMemorySource(bytes));
  Window* first = nullptr;
  EXPECT_EQ(WinLoad(*screen_, reader, first), WinLoadResult::kNotCreated);
  EXPECT_EQ(first, nullptr);
  // The refused block has 60 + 13 + 11 + 1 = 85 bytes. The reader must stand right behind them, or
  // the next load would start inside the old texts.
  EXPECT_EQ(reader.Position(), static_cast<int64_t>(Block(4, "too wide", 81).size()));
  Window* second = nullptr;
  EXPECT_EQ(WinLoad(*screen_, reader, second), WinLoadResult::kLoaded);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(BufferText(second, 2, 1, 4), "next");
  reader.Close();
}

// A source whose block reads fail on request.
class FlakySource final : public ByteSource {
 public:
  explicit FlakySource(Bytes bytes) : inner_(MakeMemorySource(std::move(bytes))) {}
  // Fails once per request and then clears the flag. The inner source is not touched by the
  // failure, so the next read gets the bytes that would have come.
  int64_t Read(uint8_t* out, size_t n) override {
    if (fail_next_) {
      fail_next_ = false;
      return -1;
    }
    return inner_->Read(out, n);
  }
  int64_t Position() const override { return inner_->Position(); }
  int64_t Size() const override { return inner_->Size(); }
  bool Seek(int64_t p) override { return inner_->Seek(p); }
  // Set from the test through a raw pointer while the reader owns the source.
  bool fail_next_ = false;

 private:
  std::unique_ptr<ByteSource> inner_;
};

// Each byte is its offset times 7, cut to 8 bits: 0, 7, 14, and 3 at offset 37. As 7 is odd, the
// values repeat only after 256 bytes, which makes small shifts visible.
Bytes Counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7);
  return b;
}

TEST(Reader, BufferedAndUnbufferedReadTheSameBytes) {
  const Bytes data = Counting(5000);
  for (bool buffered : {false, true}) {
    Reader reader;
    reader.Attach(MakeMemorySource(data));
    reader.SetBuffered(buffered);
    Bytes got;
    // 5000 is 714 times 7 plus 2, so the last read is short on purpose and sets the error checked
    // after the loop.
    uint8_t chunk[7];
    while (!reader.AtEnd()) {
      const int64_t position = reader.Position();
      // With buffering on, the position must count the bytes handed out, not those already fetched
      // from the source.
      EXPECT_EQ(position, static_cast<int64_t>(got.size()));
      const size_t n = reader.Read(chunk, sizeof chunk);
      got.insert(got.end(), chunk, chunk + n);
    }
    EXPECT_EQ(got, data) << buffered;
    EXPECT_EQ(reader.error(), kReadError) << buffered;  // the last read was short
  }
}

TEST(Reader, ShortReadLeavesTheRestUnchangedAndNotesTheError) {
  for (bool buffered : {false, true}) {
    Reader reader;
    reader.Attach(MakeMemorySource({1, 2, 3}));
    reader.SetBuffered(buffered);
    uint8_t out[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(reader.Read(out, 2), 2u);
    EXPECT_EQ(reader.error(), 0);
    // One byte is left of the five asked for. It replaces out[0], while out[1] keeps the 2 from
    // the read before.
    EXPECT_EQ(reader.Read(out, 5), 1u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 2);  // left as it was
    EXPECT_EQ(reader.error(), kReadError);
    EXPECT_TRUE(reader.AtEnd());
  }
}

TEST(Reader, AFailedBlockReadIsNotedUntilALaterOneSucceeds) {
  auto source = std::make_unique<FlakySource>(Counting(3 * kReaderBlockSize));
  // Taken before the move; it stays valid for as long as the reader holds the source.
  FlakySource* flaky = source.get();
  Reader reader;
  reader.Attach(std::move(source));
  reader.SetBuffered(true);
  uint8_t out[kReaderBlockSize];
  // Reading exactly one block empties the buffer, so the next read has to go to the source and
  // meets the failure.
  EXPECT_EQ(reader.Read(out, kReaderBlockSize), kReaderBlockSize);
  EXPECT_EQ(reader.error(), 0);
  flaky->fail_next_ = true;
  EXPECT_EQ(reader.Read(out, 10), 0u);
  EXPECT_EQ(reader.error(), kReadError);
  EXPECT_EQ(reader.Read(out, 10), 10u);  // the next block read succeeds
  EXPECT_EQ(reader.error(), 0);
  // The first byte after block one: the failed attempt skipped nothing.
  EXPECT_EQ(out[0], static_cast<uint8_t>(kReaderBlockSize * 7));
}

TEST(Reader, SwitchingModesKeepsThePosition) {
  const Bytes data = Counting(100);
  Reader reader;
  reader.Attach(MakeMemorySource(data));
  reader.SetBuffered(true);
  uint8_t out[10];
  reader.Read(out, 10);
  EXPECT_EQ(reader.Position(), 10);
  // Bytes fetched ahead are dropped here, so the source has to be set back to the position of the
  // reader. Otherwise the next read would skip data.
  reader.SetBuffered(false);
  EXPECT_EQ(reader.Position(), 10);
  reader.Read(out, 1);
  EXPECT_EQ(out[0], data[10]);
  ASSERT_TRUE(reader.Seek(50));
  reader.Read(out, 1);
  EXPECT_EQ(out[0], data[50]);
  // The source has 100 bytes, so 101 lies past its end and is refused.
  EXPECT_FALSE(reader.Seek(101));
}

}  // namespace
}  // namespace zr::screen

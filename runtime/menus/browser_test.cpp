#include "runtime/menus/browser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/fields/field_state.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/console/headless_console.h"
#include "runtime/platform/locale.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/strings.h"
#include "runtime/screen/window.h"
#include "runtime/store/store.h"
#include "runtime/store/test_support.h"

namespace zr::menus {
namespace {

namespace fs = std::filesystem;

// A record of the test's own layout: the store's 4 bytes, a 10-character
// name (the key) and a 20-character description.
constexpr int kRecordSize = 34;
constexpr int kKeyLength = 10;

// Code page 437 text of a snapshot row (the snapshot holds UTF-8), for the
// characters these tests look at: ASCII, the single-line frame, the arrows.
std::string Cp437(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    uint32_t cp = b;
    size_t n = 1;
    if (b >= 0xF0) {
      n = 4;
    } else if (b >= 0xE0) {
      n = 3;
    } else if (b >= 0xC0) {
      n = 2;
    }
    if (n > 1) {
      cp = b & (0xFF >> (n + 1));
      for (size_t k = 1; k < n && i + k < utf8.size(); ++k) {
        cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
      }
    }
    i += n;
    switch (cp) {
      case 0x2500: out += '\xC4'; break;
      case 0x2502: out += '\xB3'; break;
      case 0x250C: out += '\xDA'; break;
      case 0x2510: out += '\xBF'; break;
      case 0x2514: out += '\xC0'; break;
      case 0x2518: out += '\xD9'; break;
      case 0x25C4: out += '\x11'; break;
      case 0x2190: out += '\x1B'; break;
      case 0x2192: out += '\x1A'; break;
      case 0x2191: out += '\x18'; break;
      case 0x2193: out += '\x19'; break;
      default: out += cp < 128 ? static_cast<char>(cp) : '?';
    }
  }
  return out;
}

// The browser over real data and index files in a fresh directory, with a
// headless console of 25 rows. The hooks read the test's records; the list
// line is the name, the separator and the description.
class BrowserTest : public ::testing::Test {
 protected:
  BrowserTest()
      : clock_(platform::LocalTime{2024, 5, 1, 9, 0, 0, 0, 3}),
        console_(&clock_, ""),
        keyboard_(console_, clock_),
        screen_(console_, clock_, screen::ScreenEnvironment{}),
        store_(clock_, ui_),
        browser_(screen_, keyboard_, store_, attributes_) {
    console_.OnScriptUsedUp([] { throw std::runtime_error("key script used up"); });
    std::random_device random;
    dir_ = fs::temp_directory_path() /
           ("zr_browser_" + std::to_string(random()) + "_" + std::to_string(random()));
    fs::create_directories(dir_);
    store_.set_report_path((dir_ / "ZRIOERR.OR").string());
    screen_.ScrInit(nullptr);
    browser_.Start();
    browser_.SetReadHook([this](int file, int32_t record) {
      EXPECT_EQ(file, 1);
      store_.GetRecord(data_, record, buffer_.data());
      return locked_.count(record) != 0;
    });
    browser_.SetLineHook([this](char mode, int file, int key_number) {
      EXPECT_EQ(file, 1);
      EXPECT_EQ(key_number, 2);
      if (mode == 'H') return std::string("NAME      \xB3" "DESCRIPTION");
      if (empty_lines_) return std::string();
      return std::string(reinterpret_cast<const char*>(buffer_.data() + 4), kKeyLength) + "\xB3" +
             std::string(reinterpret_cast<const char*>(buffer_.data() + 4 + kKeyLength), 20);
    });
  }
  ~BrowserTest() override {
    if (index_.is_open()) store_.CloseIndex(index_);
    if (data_.is_open()) store_.CloseDataFile(data_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Records 1, 2, ... with these names (in this order) and the description
  // "about <name>", each keyed by its name.
  void MakeFiles(const std::vector<std::string>& names) {
    store_.CreateDataFile(data_, (dir_ / "T.DAT").string(), kRecordSize);
    store_.CreateIndex(index_, (dir_ / "T.K2").string(), kKeyLength, true);
    for (const std::string& name : names) {
      std::array<uint8_t, kRecordSize> record{};
      std::memset(record.data() + 4, ' ', kRecordSize - 4);
      std::memcpy(record.data() + 4, name.data(), std::min<size_t>(name.size(), kKeyLength));
      const std::string about = "about " + name;
      std::memcpy(record.data() + 4 + kKeyLength, about.data(), std::min<size_t>(about.size(), 20));
      int32_t number = 0;
      store_.AddRecord(data_, &number, record.data());
      store::Key key(name);
      store_.AddKey(index_, number, key);
    }
    ASSERT_TRUE(ui_.exit_codes.empty());
  }
  // K01 .. Kn.
  void MakeNumbered(int n) {
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) names.push_back((i < 10 ? "K0" : "K") + std::to_string(i));
    MakeFiles(names);
  }

  int32_t List(std::string_view start, std::string_view keys) {
    console_.AddKeys(keys);
    const int32_t result = browser_.ListRecords(1, 2, start, index_, &layout_);
    EXPECT_TRUE(console_.ScriptUsedUp());
    return result;
  }

  const platform::Snapshot& Shot(size_t i) const { return console_.Snapshots().at(i); }
  // Screen row `row` of snapshot i as code page 437.
  std::string Row(size_t i, int row) const { return Cp437(Shot(i).text.at(row - 1)); }
  // The attribute of the cell (column, row) in snapshot i.
  int AttributeAt(size_t i, int column, int row) const {
    return std::stoi(Shot(i).attributes.at(row - 1).substr(2 * (column - 1), 2), nullptr, 16);
  }
  // List row r (from 1) of snapshot i, at the layout's place and width.
  std::string ListRow(size_t i, int r) const {
    return Row(i, layout_.row + r).substr(layout_.column - 1, layout_.width);
  }
  // The name on list row r, or "" for a blank row.
  std::string NameOnRow(size_t i, int r) const {
    std::string name = ListRow(i, r).substr(0, 3);
    return name == "   " ? "" : name;
  }
  // The typed text on the bottom frame.
  std::string FrameText(size_t i, int length) const {
    return Row(i, layout_.row + layout_.height + 2).substr(layout_.column, length);
  }
  int Beeps() const {
    int n = 0;
    for (const platform::ToneRecord& t : console_.Tones()) n += t.frequency_hz == 200 ? 1 : 0;
    return n;
  }

  platform::VirtualClock clock_;
  platform::HeadlessConsole console_;
  screen::Keyboard keyboard_;
  screen::Screen screen_;
  screen::DisplayAttributes attributes_;
  store::testing::RecordingUi ui_;
  store::Store store_;
  RecordBrowser browser_;
  fs::path dir_;
  store::DataFile data_;
  store::IndexFile index_;
  std::array<uint8_t, kRecordSize> buffer_{};
  std::set<int32_t> locked_;
  bool empty_lines_ = false;
  BrowseLayout layout_{5, 3, 44, 11};
};

TEST(BrowseLayoutTest, IsCorrectedOnEntry) {
  struct Case {
    BrowseLayout given;
    int rows;
    BrowseLayout corrected;
  };
  const Case cases[] = {
      {{20, 10, 40, 12}, 25, {20, 10, 44, 11}},  // even height lowered, width raised
      {{2, 2, 50, 30}, 25, {2, 2, 50, 21}},      // above rows - 4: 21
      {{2, 2, 50, 30}, 50, {2, 2, 50, 29}},
      {{2, 2, 50, 46}, 50, {2, 2, 50, 45}},      // the ring's 45 at most
      {{2, 2, 50, 2}, 25, {2, 2, 50, 5}},
      {{1, 1, 90, 11}, 25, {2, 2, 78, 11}},
      {{79, 3, 44, 11}, 25, {2, 3, 44, 11}},     // 76 + 44 > 80: column 2
      {{36, 3, 44, 11}, 25, {36, 3, 44, 11}},    // 36 + 44 = 80 still fits
      {{10, 18, 44, 11}, 25, {10, 2, 44, 11}},   // 18 + 11 > 25: row 2
      {{10, 30, 44, 5}, 25, {10, 2, 44, 5}},     // row 21, and 21 + 5 > 25
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.given.column) << "," << int(c.given.row) << " "
                                      << int(c.given.width) << "x" << int(c.given.height));
    BrowseLayout layout = c.given;
    CorrectBrowseLayout(&layout, 80, c.rows, 44);
    EXPECT_EQ(layout, c.corrected);
  }
}

TEST(BrowseLayoutTest, ListLimitFollowsTheScreen) {
  EXPECT_EQ(ListLimit(25), 21);
  EXPECT_EQ(ListLimit(43), 39);
  EXPECT_EQ(ListLimit(50), 45);
}

TEST(FieldsLineTest, JoinsTheListedFieldsUnderTheirPictures) {
  platform::VirtualClock clock(platform::LocalTime{});
  fields::FieldState fields(platform::CountryInfo{}, clock);
  const LineField layout[] = {
      {'C', 0, "5X", "ANT  "},
      {'M', 0, "30*5", "memo"},      // memos are never listed
      {'C', 5, "5X", "SECRET"},      // above the operator's level
      {'C', 3, "##/##", "1224"},
  };
  EXPECT_EQ(FieldsLine(fields, layout, 3), " \xB3 ANT   \xB3 12/24");
  EXPECT_EQ(FieldsLine(fields, layout, 9), " \xB3 ANT   \xB3 SECRE \xB3 12/24");
  EXPECT_EQ(FieldsLine(fields, {}, 9), "");

  // The line stops at 255 characters.
  const std::string wide(100, 'w');
  const LineField many[] = {{'C', 0, "100X", wide}, {'C', 0, "100X", wide},
                            {'C', 0, "100X", wide}, {'C', 0, "100X", wide}};
  const std::string line = FieldsLine(fields, many, 0);
  EXPECT_EQ(line.size(), 255u);
  EXPECT_EQ(line.substr(0, 4), " \xB3 w");
}

TEST_F(BrowserTest, HeightsAreCorrectedOnTheScreen) {
  MakeNumbered(30);
  struct Case {
    int height;
    int shown;
    std::string last_row;  // the first record is on the middle row
  };
  for (const Case& c : {Case{12, 11, "K06"}, Case{30, 21, "K11"}}) {
    SCOPED_TRACE(c.height);
    layout_ = {5, 2, 44, static_cast<uint8_t>(c.height)};
    const size_t shot = console_.Snapshots().size();
    EXPECT_EQ(List("", "<snapshot><Esc>"), 0);
    EXPECT_EQ(layout_.height, c.shown);
    // Header on row 2, list rows 3 .., the status row, the bottom frame.
    EXPECT_EQ(Row(shot, 2).substr(4, 11), "NAME      \xB3");
    EXPECT_EQ(NameOnRow(shot, c.shown / 2 + 1), "K01");
    EXPECT_EQ(NameOnRow(shot, c.shown), c.last_row);
    const std::string status = Row(shot, 2 + c.shown + 1).substr(4, 44);
    EXPECT_EQ(status, "Alt: B>rief Z>oom R>esize M>ove \x11\xC4\xD9 = Select");
    EXPECT_EQ(Row(shot, 2 + c.shown + 2)[3], '\xC0');
    EXPECT_EQ(AttributeAt(shot, 5, 2), attributes_.iv);
    EXPECT_EQ(AttributeAt(shot, 5, 2 + c.shown + 1), attributes_.ev);
  }
}

TEST_F(BrowserTest, ThreeRecordsStandAroundTheMiddleRow) {
  MakeFiles({"CAT", "ANT", "BEE"});
  EXPECT_EQ(List("", "<snapshot><Up><Esc>"), 0);
  // The first record on the middle row (6), five blank rows above it.
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ(ListRow(0, r), BlankLine("NAME      \xB3" "DESCRIPTION") + std::string(22, ' '));
  }
  EXPECT_EQ(ListRow(0, 6).substr(0, 24), "ANT       \xB3" "about ANT    ");
  EXPECT_EQ(NameOnRow(0, 7), "BEE");
  EXPECT_EQ(NameOnRow(0, 8), "CAT");
  EXPECT_EQ(NameOnRow(0, 9), "");
  EXPECT_EQ(AttributeAt(0, 5, layout_.row + 6), attributes_.ev);
  EXPECT_EQ(AttributeAt(0, 5, layout_.row + 7), attributes_.av);
  // Up at the first record: one refusal tone.
  EXPECT_EQ(Beeps(), 1);

  EXPECT_EQ(List("", "<Down*2><snapshot><Enter>"), 1);  // CAT is record 1
  EXPECT_EQ(NameOnRow(1, 4), "ANT");
  EXPECT_EQ(NameOnRow(1, 6), "CAT");
  EXPECT_EQ(NameOnRow(1, 7), "");
}

TEST_F(BrowserTest, SearchBeyondTheLastKeyShowsTheLastRecord) {
  MakeFiles({"CAT", "ANT", "BEE"});
  EXPECT_EQ(List("ZZZ", "<snapshot><Enter>"), 1);
  EXPECT_EQ(NameOnRow(0, 4), "ANT");
  EXPECT_EQ(NameOnRow(0, 5), "BEE");
  EXPECT_EQ(NameOnRow(0, 6), "CAT");
  for (int r = 7; r <= 11; ++r) EXPECT_EQ(NameOnRow(0, r), "");
}

TEST_F(BrowserTest, PageDownNearTheEndStopsWithOneBeep) {
  MakeNumbered(20);
  EXPECT_EQ(List("K15", "<snapshot><PgDn><snapshot><Enter>"), 20);
  EXPECT_EQ(NameOnRow(0, 6), "K15");
  EXPECT_EQ(NameOnRow(0, 11), "K20");
  EXPECT_EQ(NameOnRow(1, 1), "K15");
  EXPECT_EQ(NameOnRow(1, 6), "K20");
  EXPECT_EQ(NameOnRow(1, 7), "");
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(BrowserTest, MovesKeepTheListInKeyOrderAroundTheMiddle) {
  MakeNumbered(40);
  // Each sequence ends with a snapshot; the middle row's record is expected,
  // and every other row must show its neighbour in key order.
  struct Case {
    std::string_view start;
    std::string_view keys;
    int middle;
  };
  const Case cases[] = {
      {"", "<Down*12>", 13},
      {"", "<PgDn*2><Up*3>", 18},
      {"K20", "<Up><Down><Up><Up>", 18},
      {"K20", "<PgUp*3>", 1},         // stops at the first record
      {"K35", "<PgDn><PgUp><Down>", 31},
      {"K39", "<Down*4><Up*2>", 38},
      {"", "<Down*30><PgUp*2><PgDn>", 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + std::string(c.keys));
    const size_t shot = console_.Snapshots().size();
    const int32_t chosen = List(c.start, std::string(c.keys) + "<snapshot><Enter>");
    EXPECT_EQ(chosen, c.middle);
    for (int r = 1; r <= 11; ++r) {
      const int n = c.middle + r - 6;
      const std::string want = n < 1 || n > 40 ? "" : (n < 10 ? "K0" : "K") + std::to_string(n);
      EXPECT_EQ(NameOnRow(shot, r), want) << "row " << r;
    }
  }
}

TEST_F(BrowserTest, TypedTextSearchesAndShowsOnTheBottomFrame) {
  MakeFiles({"TREE", "SMITH", "SEA", "SMALL", "SAND", "ROCK"});
  browser_.SetKeyHook([](int file, int key_number, std::string_view text) {
    EXPECT_EQ(file, 1);
    EXPECT_EQ(key_number, 2);
    return screen::UpperCaseText(text);
  });
  const int32_t chosen = List("", "s<snapshot>m<snapshot><Backspace><snapshot><Enter>");
  EXPECT_EQ(chosen, 5);  // SAND
  ListRow(0, 6);
  EXPECT_EQ(ListRow(0, 6).substr(0, 4), "SAND");
  EXPECT_EQ(FrameText(0, 3), "s\xC4\xC4");
  EXPECT_EQ(ListRow(1, 6).substr(0, 5), "SMALL");
  EXPECT_EQ(FrameText(1, 3), "sm\xC4");
  EXPECT_EQ(ListRow(2, 6).substr(0, 4), "SAND");
  EXPECT_EQ(FrameText(2, 3), "s\xC4\xC4");
  // The frame is whole again up to its corner.
  EXPECT_EQ(Row(2, layout_.row + 13).substr(3, 46),
            "\xC0\xC4" "s" + std::string(42, '\xC4') + "\xD9");
}

TEST_F(BrowserTest, AnExtendedKeyClearsTheTypedText) {
  MakeFiles({"ANT", "MOLE", "SAND", "SEA", "SMALL"});
  // After Down the typed "SE" is gone: M searches for M alone.
  EXPECT_EQ(List("", "SE<Down><snapshot>M<snapshot><Enter>"), 2);
  EXPECT_EQ(FrameText(0, 2), "\xC4\xC4");
  EXPECT_EQ(ListRow(0, 6).substr(0, 5), "SMALL");
  EXPECT_EQ(ListRow(1, 6).substr(0, 4), "MOLE");
  EXPECT_EQ(FrameText(1, 2), "M\xC4");
}

TEST_F(BrowserTest, ResizedWindowIsKeptForTheNextCall) {
  MakeNumbered(5);
  EXPECT_EQ(List("", "<Alt-R><Right*3><Enter><Esc>"), 0);
  EXPECT_EQ(layout_, (BrowseLayout{5, 3, 47, 11}));
  EXPECT_EQ(List("", "<snapshot><Esc>"), 0);
  // The frame runs from column 4 to 5 + 47 = 52.
  EXPECT_EQ(Row(0, 2)[51], '\xBF');
  EXPECT_EQ(Row(0, 2)[3], '\xDA');
  EXPECT_EQ(Row(0, layout_.row + 12).substr(4, 47),
            screen::StrCentre("Alt: B>rief Z>oom R>esize M>ove \x11\xC4\xD9 = Select", 47));
}

TEST_F(BrowserTest, ResizeKeepsItsLimits) {
  MakeNumbered(30);
  struct Case {
    BrowseLayout start;
    std::string_view keys;
    BrowseLayout end;
  };
  const Case cases[] = {
      {{5, 3, 44, 11}, "<Left*3>", {5, 3, 44, 11}},         // not below the minimum width
      {{5, 3, 70, 11}, "<Right*10>", {5, 3, 74, 11}},       // column + width stays below 79
      {{5, 3, 44, 11}, "<Down>", {5, 3, 44, 13}},           // two rows at a time
      {{5, 3, 44, 11}, "<Down*9>", {5, 3, 44, 19}},         // row + height below 21
      {{5, 3, 44, 9}, "<Up*5>", {5, 3, 44, 5}},             // not below 5 rows
      {{5, 3, 50, 11}, "<Up><Left*2><Down*2>", {5, 3, 48, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys));
    layout_ = c.start;
    EXPECT_EQ(List("K15", "<Alt-R>" + std::string(c.keys) + "<Enter><Esc>"), 0);
    EXPECT_EQ(layout_, c.end);
  }
}

TEST_F(BrowserTest, ResizeShowsItsSmallWindowAndRefillsAroundTheSameRecord) {
  MakeNumbered(30);
  EXPECT_EQ(List("K15", "<Alt-R><snapshot><Down><Enter><snapshot><Enter>"), 15);
  // The small window at (6, 4), 19 x 2, below its title " Resize ".
  EXPECT_EQ(Row(0, 3).substr(5, 19).find(" Resize "), 5u);
  EXPECT_EQ(Row(0, 4).substr(5, 19), "     Use \x1B\x1A\x18\x19      ");
  EXPECT_EQ(Row(0, 5).substr(5, 19), " \x11\xC4\xD9 when finished.");
  EXPECT_EQ(AttributeAt(0, 6, 4), kStepWindowColour);
  // Height 13: the middle row is 7, still on K15, with six records above.
  EXPECT_EQ(layout_.height, 13);
  EXPECT_EQ(NameOnRow(1, 7), "K15");
  EXPECT_EQ(NameOnRow(1, 1), "K09");
  EXPECT_EQ(NameOnRow(1, 13), "K21");
}

TEST_F(BrowserTest, MoveStepsTheWindowWithinItsLimits) {
  MakeNumbered(5);
  struct Case {
    BrowseLayout start;
    std::string_view keys;
    BrowseLayout end;
  };
  const Case cases[] = {
      {{5, 3, 44, 11}, "<Right><Down>", {6, 4, 44, 11}},
      {{3, 3, 44, 11}, "<Left*3><Up*3>", {2, 2, 44, 11}},
      {{30, 3, 44, 11}, "<Right*10>", {36, 3, 44, 11}},  // column + width up to 80
      {{5, 3, 44, 11}, "<Down*20>", {5, 12, 44, 11}},    // row + height up to 23
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys));
    layout_ = c.start;
    EXPECT_EQ(List("", "<Alt-M>" + std::string(c.keys) + "<Enter><snapshot><Esc>"), 0);
    EXPECT_EQ(layout_, c.end);
    const size_t shot = console_.Snapshots().size() - 1;
    EXPECT_EQ(Row(shot, c.end.row)[c.end.column - 1], 'N') << "header at the new place";
  }
}

TEST_F(BrowserTest, EmptyLinesFallBackToTheKeys) {
  MakeFiles({"ANT", "BEE", "CAT"});
  empty_lines_ = true;
  EXPECT_EQ(List("BEE", "<snapshot><Right><Down><snapshot><Enter>"), 3);
  EXPECT_EQ(ListRow(0, 5), "ANT" + std::string(41, ' '));
  EXPECT_EQ(ListRow(0, 6), "BEE" + std::string(41, ' '));
  // Brief mode refuses horizontal scrolling.
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(NameOnRow(1, 6), "CAT");
  // The next call starts with lines again.
  empty_lines_ = false;
  EXPECT_EQ(List("BEE", "<snapshot><Esc>"), 0);
  EXPECT_EQ(ListRow(2, 6).substr(0, 14), "BEE       \xB3" "abo");
}

TEST_F(BrowserTest, AltBSwitchesBetweenLinesAndKeys) {
  MakeFiles({"ANT", "BEE", "CAT"});
  EXPECT_EQ(List("BEE", "<Tab><Alt-B><snapshot><Alt-B><snapshot><Enter>"), 2);
  EXPECT_EQ(ListRow(0, 6), "BEE" + std::string(41, ' '));
  EXPECT_EQ(ListRow(1, 6).substr(0, 14), "BEE       \xB3" "abo");  // first column 1 again
}

TEST_F(BrowserTest, LinesScrollSidewaysWithinTheirLimits) {
  MakeFiles({"ANT"});
  EXPECT_EQ(List("", "<Right><snapshot><Tab><snapshot><Shift-Tab><snapshot><Left*2>"
                     "<snapshot><Ctrl-Right><Ctrl-Left><Esc>"),
            0);
  EXPECT_EQ(ListRow(0, 6).substr(0, 6), "NT    ");
  EXPECT_EQ(Row(0, layout_.row).substr(layout_.column - 1, 4), "AME ");
  EXPECT_EQ(ListRow(1, 6).substr(0, 12), "about ANT   ");  // from column 12
  EXPECT_EQ(ListRow(2, 6).substr(0, 3), "NT ");           // back to column 2
  EXPECT_EQ(ListRow(3, 6).substr(0, 3), "ANT");
  // Left at column 1 refused once (the second Left).
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(BrowserTest, ScrollingRightStopsAtTheLineEnd) {
  MakeFiles({"ANT"});
  // Width 44: Tab moves by 10 until first column + width > 244, then to
  // 255 - 44 = 211; after that Tab and Right are refused.
  layout_ = {5, 3, 44, 11};
  EXPECT_EQ(List("", "<Tab*22><Right><Esc>"), 0);
  EXPECT_EQ(Beeps(), 2);
}

TEST_F(BrowserTest, LockedRecordsBlink) {
  MakeFiles({"ANT", "BEE", "CAT"});
  locked_ = {2, 3};
  EXPECT_EQ(List("BEE", "<snapshot><Enter>"), 2);  // the record number, not its mark
  EXPECT_EQ(AttributeAt(0, 5, layout_.row + 5), attributes_.av);
  EXPECT_EQ(AttributeAt(0, 5, layout_.row + 6), attributes_.ev | kBlinkBit);
  EXPECT_EQ(AttributeAt(0, 5, layout_.row + 7), attributes_.av | kBlinkBit);
}

TEST_F(BrowserTest, ZoomFillsTheScreenAndComesBack) {
  MakeNumbered(30);
  EXPECT_EQ(List("K15", "<Alt-Z><snapshot><Down><Alt-Z><snapshot><Enter>"), 16);
  // Full size: 78 x 21 at (2, 2); the middle row is 11.
  EXPECT_EQ(Row(0, 1)[0], '\xDA');
  EXPECT_EQ(Row(0, 1)[79], '\xBF');
  EXPECT_EQ(Row(0, 2 + 11).substr(1, 3), "K15");
  EXPECT_EQ(Row(0, 2 + 1).substr(1, 3), "K05");
  EXPECT_EQ(Row(0, 2 + 22).substr(18, 44),
            "Alt: B>rief Z>oom R>esize M>ove \x11\xC4\xD9 = Select");
  // Back at the layout's place, around the record chosen meanwhile.
  EXPECT_EQ(NameOnRow(1, 6), "K16");
  EXPECT_EQ(Row(1, 2)[3], '\xDA');
  EXPECT_EQ(layout_, (BrowseLayout{5, 3, 44, 11}));
}

TEST_F(BrowserTest, ARecordGoneFromTheIndexMeanwhileRestartsAtTheFirst) {
  MakeNumbered(20);
  // While Down reads K16, another hand takes K11 (the new middle record) out
  // of the index; Alt-B then cannot find it again and lists from K01.
  browser_.SetReadHook([this](int, int32_t record) {
    store_.GetRecord(data_, record, buffer_.data());
    if (record == 16) {
      int32_t number = 11;
      store::Key key("K11");
      store_.DeleteKey(index_, &number, key);
    }
    return false;
  });
  EXPECT_EQ(List("K10", "<Down><Alt-B><snapshot><Enter>"), 1);
  EXPECT_EQ(NameOnRow(0, 6), "K01");
  EXPECT_EQ(NameOnRow(0, 7), "K02");
}

TEST_F(BrowserTest, WithoutHooksNothingRuns) {
  MakeFiles({"ANT"});
  browser_.SetLineHook(nullptr);
  EXPECT_EQ(List("", ""), -1);
  EXPECT_TRUE(screen_.windows().empty());
  browser_.Start();  // start-up empties every hook
  EXPECT_EQ(List("", ""), -1);
}

TEST_F(BrowserTest, AnEmptyIndexShowsBlankRows) {
  MakeFiles({});
  EXPECT_EQ(List("", "<Down><PgUp>x<snapshot><Enter>"), 0);
  EXPECT_EQ(Beeps(), 2);
  for (int r = 1; r <= 11; ++r) EXPECT_EQ(NameOnRow(0, r), "");
}

}  // namespace
}  // namespace zr::menus

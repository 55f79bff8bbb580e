/*
 * Checks the settings records from byte layout to file handling. The layout test compares encoded
 * bytes with literals and feeds damaged copies to the decoders. The marker search then runs over
 * in-memory data through a reader callback, so offsets and window borders can be placed exactly.
 * The remaining tests share a fixture with its own temporary directory and drive a settings file
 * through load and save. They check what is read back, the raw bytes left on disk, the chosen path
 * and the access rights.
 */
#include "runtime/foundation/settings_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zr::foundation {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;


// Reads from an in-memory file, as the settings file reader does.
ReadAtFn MemoryReader(const Bytes& data) {
  // Holds a reference to data, so the bytes must outlive the returned reader. A read that passes
  // the end is cut short: at offset 990 of 1000 bytes, a request for 256 gives 10.
  return [&data](int64_t offset, uint8_t* buffer, size_t n) -> size_t {
    if (offset < 0 || static_cast<size_t>(offset) >= data.size()) return 0;
    const size_t count = std::min(n, data.size() - static_cast<size_t>(offset));
    std::copy_n(data.begin() + offset, count, buffer);
    return count;
  };
}

// junk bytes that never match a marker character.
Bytes Junk(size_t n) { return Bytes(n, 0x00); }

// The expected bytes are written out as literals, so a change of layout fails here even if the
// encoder and decoder change together. Empty braces stand for the built-in values.
TEST(SettingsRecordLayout, BytesAsShipped) {
  EXPECT_EQ(EncodeKeepsakeSettings({}),
            (Bytes{8, 0x94, 'Z', 'R', 'P', 'S', 'K', 'L', '_', 2, 150, 0}));
  EXPECT_EQ(EncodeMenuSettings({}), (Bytes{8, 0x94, 'Q', 'X', '.', 'E', 'X', 'E', '_', 150, 0}));
  EXPECT_EQ(EncodeMasterValues({}),
            (Bytes{8, 0x94, 'Z', 'R', 'P', 'S', 'W', 'D', '_', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The size must not depend on the values, because a record is written over its old copy in
  // place.
  EXPECT_EQ(EncodeKeepsakeSettings({3, 600}).size(), kKeepsakeSettingsSize);

  KeepsakeSettings k;
  // The delay has its low byte first: 0x2C is 44 and 0x01 counts 256, which gives 300.
  ASSERT_TRUE(DecodeKeepsakeSettings(Bytes{8, 0x94, 'Z', 'R', 'P', 'S', 'K', 'L', '_', 1, 0x2C, 0x01}, &k));
  EXPECT_EQ(k.menu_layout_count, 1);
  EXPECT_EQ(k.screen_save_delay, 300);
  MenuSettings m;
  ASSERT_TRUE(DecodeMenuSettings(EncodeMenuSettings({60}), &m));
  EXPECT_EQ(m.screen_save_delay, 60);
  MasterValues v;
  v.password = {3, 'a', 'b', 'c', 0, 0, 0, 0, 0};
  MasterValues back;
  ASSERT_TRUE(DecodeMasterValues(EncodeMasterValues(v), &back));
  EXPECT_EQ(back.password, v.password);

  // Damaged copies are refused and leave the values alone.
  KeepsakeSettings untouched;
  Bytes bad_layout = EncodeKeepsakeSettings({});
  // Offset 9 is the first byte after the marker, here the menu layout count; 4 is one above the
  // highest allowed value.
  bad_layout[9] = 4;
  EXPECT_FALSE(DecodeKeepsakeSettings(bad_layout, &untouched));
  EXPECT_FALSE(DecodeKeepsakeSettings(Bytes(bad_layout.begin(), bad_layout.begin() + 11), &untouched));
  EXPECT_FALSE(DecodeKeepsakeSettings(EncodeMenuSettings({}), &untouched));
  Bytes long_password = EncodeMasterValues({});
  // The byte after this marker is the password length, and 9 is more than the 8 characters the
  // record has room for.
  long_password[9] = 9;
  EXPECT_FALSE(DecodeMasterValues(long_password, &back));
  // The same struct went through the three refused decodes above, so the built-in values here show
  // that none of them wrote part of a result.
  EXPECT_EQ(untouched.menu_layout_count, 2);
  EXPECT_EQ(untouched.screen_save_delay, 150);
}

TEST(FindSettingsMarker, WindowedSearchFromTheEnd) {
  const Bytes record = EncodeKeepsakeSettings({});
  const std::string_view marker = kKeepsakeSettingsMarker;
  // Builds junk of the given size with a 12-byte record at each offset. An offset plus 12 must not
  // exceed the size, as std::copy does not grow the data; 988 in 1000 bytes just fits.
  auto place = [&](size_t size, std::vector<size_t> offsets) {
    Bytes data = Junk(size);
    for (size_t at : offsets) std::copy(record.begin(), record.end(), data.begin() + at);
    return data;
  };
  struct Case {
    const char* what;
    Bytes data;
    std::optional<int64_t> found;
  } cases[] = {
      {"a file shorter than 256 bytes is scanned once", place(200, {100}), 100},
      {"a record at the very start", place(12, {0}), 0},
      {"a record at the very end", place(1000, {988}), 988},
      // The first window starts at 744; the marker text (740..747) crosses its
      // border and is found in the next window (498..753) thanks to the overlap.
      {"a marker across a window border", place(1000, {739}), 739},
      {"a marker deep in a long file", place(5000, {17}), 17},
      {"the copy nearest the end wins", place(3000, {10, 2000}), 2000},
      {"no marker", Junk(700), std::nullopt},
      {"an empty file", Bytes{}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindSettingsMarker(static_cast<int64_t>(c.data.size()), marker, MemoryReader(c.data)),
              c.found)
        << c.what;
  }

  // A partial copy of the marker's beginning right before it hides it: the
  // byte that breaks the partial match is not compared with the marker's
  // first character again.
  Bytes shadowed = {0, 0x94, 'Z'};
  // Leaving out the record's length byte gives 0, 0x94, Z, 0x94, Z, R and so on. The second 0x94
  // breaks the match where R was due, and the Z after it cannot start a new one.
  shadowed.insert(shadowed.end(), record.begin() + 1, record.end());
  EXPECT_EQ(FindSettingsMarker(static_cast<int64_t>(shadowed.size()), marker, MemoryReader(shadowed)),
            std::nullopt);
  // The marker characters at offset 0 leave no room for the length byte.
  const Bytes headless(record.begin() + 1, record.end());
  // The text would be matched at offset 0, which would put its length byte at offset -1.
  EXPECT_EQ(FindSettingsMarker(static_cast<int64_t>(headless.size()), marker, MemoryReader(headless)),
            std::nullopt);
  // Markers shorter than 2 characters are never looked for.
  const Bytes tiny = {1, 'Q', 1, 'Q'};
  // The length byte is not part of the marker text, so this marker counts as 1 character although
  // the view holds 2 bytes.
  EXPECT_EQ(FindSettingsMarker(4, std::string_view("\x01Q", 2), MemoryReader(tiny)), std::nullopt);
}

// A fresh directory per test, removed afterwards.
class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest() {
    std::random_device random;
    // The random number keeps test processes that run at the same time out of each other's
    // directories.
    dir_ = fs::temp_directory_path() / ("zr-settings-" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  ~SettingsFileTest() override {
    std::error_code ignored;
    // Gives the owner full rights on the directory again so that its entries can be removed. The
    // error code overloads keep a failed cleanup from throwing out of the destructor.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static void Write(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that cannot be opened reads as empty bytes, so a missing file shows up as a mismatch in
  // the comparison.
  static Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The encoded defaults only supply the marker to look for and the size to read. When Load or the
  // decoder refuses, settings keeps its initial values, so a result of 150 and 2 can also mean
  // that nothing was found.
  static KeepsakeSettings LoadKeepsake(const SettingsFile& file) {
    Bytes record = EncodeKeepsakeSettings({});
    KeepsakeSettings settings;
    if (file.Load(record)) DecodeKeepsakeSettings(record, &settings);
    return settings;
  }

  fs::path dir_;
};

TEST_F(SettingsFileTest, MissingFileIsCreatedWithTheBuiltInRecord) {
  // Neither sub nor dir exists yet, so Save has to make both directories before the file.
  SettingsFile file = KeepsakeSettingsFile(Path("sub/dir/KEEPSAKE.SET"));
  EXPECT_EQ(LoadKeepsake(file).screen_save_delay, 150);  // built-in values
  ASSERT_TRUE(file.Save(EncodeKeepsakeSettings({2, 60})));
  // The file holds the saved 60 and not the built-in 150: the new record replaces the one the file
  // was created with, and no second copy is added.
  EXPECT_EQ(Read(file.path()), (Bytes{8, 0x94, 'Z', 'R', 'P', 'S', 'K', 'L', '_', 2, 60, 0}));
  EXPECT_EQ(LoadKeepsake(file).screen_save_delay, 60);
  // No side file with this suffix may be left behind once the settings file is in place.
  EXPECT_FALSE(fs::exists(file.path() + ".new"));
}

TEST_F(SettingsFileTest, RecordRewrittenInPlaceInsideOtherData) {
  const std::string path = Path("KEEPSAKE.SET");
  Bytes data = Junk(600);
  const Bytes old = EncodeKeepsakeSettings({1, 300});
  // The file becomes 612 bytes long, so the first search window starts at 356 and the next one
  // covers 110 to 365, which holds the whole record at 250 to 261.
  data.insert(data.begin() + 250, old.begin(), old.end());  // crosses no border
  Write(path, data);
  SettingsFile file = KeepsakeSettingsFile(path);
  EXPECT_EQ(LoadKeepsake(file).screen_save_delay, 300);
  EXPECT_EQ(LoadKeepsake(file).menu_layout_count, 1);
  ASSERT_TRUE(file.Save(EncodeKeepsakeSettings({3, 45})));
  Bytes expected = data;
  const Bytes now = EncodeKeepsakeSettings({3, 45});
  std::copy(now.begin(), now.end(), expected.begin() + 250);
  // Comparing the whole file also shows that the bytes around the record and the file length stay
  // as they were.
  EXPECT_EQ(Read(path), expected);
}

TEST_F(SettingsFileTest, MenuProgramKeepsBothRecords) {
  SettingsFile file = MenuSettingsFile(Path("QX.SET"));
  MasterValues master;
  master.password = {4, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0};
  // The first save creates the file with the built-in records of the menu program; the second must
  // find its own marker there and leave the password alone.
  ASSERT_TRUE(file.Save(EncodeMasterValues(master)));
  ASSERT_TRUE(file.Save(EncodeMenuSettings({90})));
  // Each buffer starts with the marker of the record wanted, which is how Load tells the two
  // records in one file apart.
  Bytes settings = EncodeMenuSettings({});
  Bytes values = EncodeMasterValues({});
  ASSERT_TRUE(file.Load(settings));
  ASSERT_TRUE(file.Load(values));
  MenuSettings s;
  MasterValues v;
  ASSERT_TRUE(DecodeMenuSettings(settings, &s));
  ASSERT_TRUE(DecodeMasterValues(values, &v));
  EXPECT_EQ(s.screen_save_delay, 90);
  EXPECT_EQ(v.password, master.password);
  // 11 and 18 bytes make 29: one copy of each record, with nothing appended by the second save.
  EXPECT_EQ(Read(file.path()).size(), kMenuSettingsSize + kMasterValuesSize);
}

// The file exists but holds only another program's record. Save must neither append its own record
// nor create the file anew, since either would change data it does not know.
TEST_F(SettingsFileTest, MarkerNotFoundWritesNothing) {
  const std::string path = Path("KEEPSAKE.SET");
  const Bytes other = EncodeMenuSettings({});
  Write(path, other);
  SettingsFile file = KeepsakeSettingsFile(path);
  EXPECT_FALSE(file.Save(EncodeKeepsakeSettings({2, 60})));
  EXPECT_EQ(Read(path), other);
  EXPECT_EQ(LoadKeepsake(file).screen_save_delay, 150);
}

TEST_F(SettingsFileTest, UnwritableSettingsLeaveTheSettingsUnchanged) {
  // A read-only settings file (where this process really cannot write it:
  // a privileged user can), a directory in the file's place, and a file in
  // the place of its directory.
  const std::string read_only = Path("RO.SET");
  Write(read_only, EncodeKeepsakeSettings({2, 120}));
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Opening with in as well as out neither creates nor empties the file, so the probe leaves the
  // record intact even where the open succeeds.
  const bool really_read_only = !std::ofstream(read_only, std::ios::binary | std::ios::in).is_open();
  fs::create_directories(Path("DIR.SET"));
  // A plain file stands where the directory of the second path would have to be, so that directory
  // cannot be made.
  Write(Path("plain"), Junk(4));

  std::vector<std::string> paths = {Path("DIR.SET"), Path("plain/KEEPSAKE.SET")};
  if (really_read_only) paths.push_back(read_only);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    SettingsFile file = KeepsakeSettingsFile(path);
    // The values before the save differ by case: the read-only file gives its own 120, the other
    // two paths the built-in 150. Each case is therefore compared with itself.
    const KeepsakeSettings before = LoadKeepsake(file);
    EXPECT_FALSE(file.Save(EncodeKeepsakeSettings({0, 5})));
    const KeepsakeSettings after = LoadKeepsake(file);
    EXPECT_EQ(after.screen_save_delay, before.screen_save_delay);
    EXPECT_EQ(after.menu_layout_count, before.menu_layout_count);
  }
  // Holds also where the read-only case was left out, because nothing else in the test writes to
  // this file.
  EXPECT_EQ(Read(read_only), EncodeKeepsakeSettings({2, 120}));
}

TEST_F(SettingsFileTest, WhereTheSettingsFileLives) {
  // Never beside the program, even where the program directory is writable.
  struct Case {
    const char* what;
    std::map<std::string, std::string> vars;
    // ZRSETTINGS names the directory itself, while the two other places get a subdirectory with
    // the program name in small letters.
    std::string expected;
  } cases[] = {
      {"ZRSETTINGS first", {{"ZRSETTINGS", Path("mine")}, {"HOME", Path("home")}},
       Path("mine") + "/KEEPSAKE.SET"},
      {"else XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", Path("cfg")}, {"HOME", Path("home")}},
       Path("cfg") + "/keepsake/KEEPSAKE.SET"},
      {"else HOME/.config", {{"HOME", Path("home")}}, Path("home") + "/.config/keepsake/KEEPSAKE.SET"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsFilePath(platform::Environment(c.vars), "KEEPSAKE"), c.expected) << c.what;
  }
}

TEST_F(SettingsFileTest, SettingsFilesArePrivateHoweverMade) {
  // With a mask of 0 the system takes no rights away, so the modes checked below come from the
  // settings code alone.
  const mode_t old = ::umask(0);
  SettingsFile fresh = MenuSettingsFile(Path("new/QX.SET"));
  ASSERT_TRUE(fresh.Save(EncodeMenuSettings({90})));
  // One made by hand, readable by everybody, gets private when written.
  const std::string by_hand = Path("KEEPSAKE.SET");
  Write(by_hand, EncodeKeepsakeSettings({2, 120}));
  fs::permissions(by_hand, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
  ASSERT_TRUE(KeepsakeSettingsFile(by_hand).Save(EncodeKeepsakeSettings({2, 30})));
  ::umask(old);
  for (const std::string& path : {fresh.path(), by_hand}) {
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write) << path;
  }
  // The directory made for the new file must be closed to others too, with mode 0700.
  EXPECT_EQ(fs::status(Path("new")).permissions(), fs::perms::owner_all);
}

}  // namespace
}  // namespace zr::foundation

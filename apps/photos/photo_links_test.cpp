/*
 * Checks how memo lines name photos, how file names are shortened and how files come into PHOTOS.
 * The first tests work on texts alone; those built on the fixture run PlacePhoto and LinkPhoto
 * against real files in a temporary folder. There a source is written outside the data directory,
 * placed, and judged by the name given back, the bytes read again and the count of entries in
 * PHOTOS, which reveals a second copy or a leftover work file.
 */
#include "apps/photos/photo_links.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace zr::photos {
namespace {

namespace fs = std::filesystem;
using catalogue::MemoText;

MemoText MemoOf(std::initializer_list<std::string_view> lines) {
  MemoText memo;
  int k = 1;
  for (std::string_view line : lines) memo.SetLine(k++, line);
  return memo;
}

// A name is trimmed but keeps its inner spaces, the word must start the line, and a path gives no
// name at all rather than its last part.
TEST(PhotoLines, WhichLinesNamePhotos) {
  const struct {
    std::string_view line;
    std::string_view name;
  } cases[] = {
      {"Photo: front.jpg", "front.jpg"},
      {"  PHOTO:back.png   ", "back.png"},
      {"photo:   side view.jpg", "side view.jpg"},
      {"Photo:", ""},
      {"Photo: ..", ""},
      {"Photo: ../../etc/passwd", ""},
      {"Photos: a.jpg", ""},
      {"A photo: a.jpg", ""},
      {"Photograph of the box", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PhotoNameOfLine(c.line), c.name) << c.line;
}

TEST(PhotoLines, NamesInMemoOrderAndAddedAfterTheText) {
  MemoText memo = MemoOf({"Bought at the fair.", "Photo: a.jpg", "", "note after a gap"});
  EXPECT_EQ(PhotoNames(memo), std::vector<std::string>{"a.jpg"});
  std::string reason;
  ASSERT_TRUE(AddPhotoLine("b.png", &memo, &reason)) << reason;
  EXPECT_EQ(memo.Line(5), "Photo: b.png                  ");
  ASSERT_TRUE(AddPhotoLine("a.jpg", &memo, &reason));  // named already: unchanged
  EXPECT_EQ(PhotoNames(memo), (std::vector<std::string>{"a.jpg", "b.png"}));
  // 24 characters are one too many: with the 7 of "Photo: " they would need 31 in a line of 30.
  EXPECT_FALSE(AddPhotoLine(std::string(24, 'n'), &memo, &reason));
  RenamePhotoLines("a.jpg", "a-2.jpg", &memo);
  EXPECT_EQ(PhotoNames(memo), (std::vector<std::string>{"a-2.jpg", "b.png"}));

  // Only the last line holds text, yet the memo counts as full, since a photo line never goes into
  // a gap above the last text.
  MemoText full;
  full.SetLine(full.line_count(), "last line");
  EXPECT_FALSE(AddPhotoLine("c.jpg", &full, &reason));
  EXPECT_EQ(reason, "the memo has no line left for the photo");
}

// The stem is cut so that number and extension still fit into 23 characters: attempt 1 leaves it
// 18 before ".jpeg" (18 + 5), attempt 12 leaves it 15 (15 + 3 + 5). A replaced letter gives one
// "_" per character, not per UTF-8 byte, as "é" shows.
TEST(PhotoLines, ShortNames) {
  const struct {
    std::string_view file;
    int attempt;
    std::string_view name;
  } cases[] = {
      {"coin.jpg", 1, "coin.jpg"},
      {"coin.jpg", 2, "coin-2.jpg"},
      {"Grandmother's silver teapot (front).JPEG", 1, "Grandmother_s_silv.jpeg"},
      {"Grandmother's silver teapot (front).JPEG", 12, "Grandmother_s_s-12.jpeg"},
      {"Café crème.png", 1, "Caf__cr_me.png"},
      {".hidden", 1, ".hidden"},
      {"noextension", 3, "noextension-3"},
      {"...", 1, "photo."},
  };
  for (const auto& c : cases) {
    const std::string name = ShortPhotoName(c.file, c.attempt);
    EXPECT_EQ(name, c.name) << c.file;
    EXPECT_LE(static_cast<int>(name.size()), kMaxPhotoName);
  }
}

// Each test has a root named after itself, cleared first of what a broken-off run left. The spaces
// and the "ü" in the folder names are there to be coped with. PHOTOS is not made here, since
// PlacePhoto has to do that.
class PlacePhotoTest : public ::testing::Test {
 protected:
  PlacePhotoTest() {
    root_ = fs::temp_directory_path() /
            ("zr_photos_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    data_ = root_ / "my data";
    fs::create_directories(data_);
    fs::create_directories(root_ / "Ferien Fotos ü");
  }
  ~PlacePhotoTest() override { fs::remove_all(root_); }
  // The stream is a temporary that closes at the end of its statement, so the bytes are written
  // out before the path is given back.
  std::string Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Hidden files and links count too, so a work file left behind shows. Throws when PHOTOS does
  // not exist.
  size_t Entries() {
    size_t n = 0;
    for (auto it = fs::directory_iterator(data_ / "PHOTOS"); it != fs::directory_iterator(); ++it) ++n;
    return n;
  }
  fs::path root_;
  fs::path data_;
};

TEST_F(PlacePhotoTest, CopiesUnderShortUniqueNamesAndReusesSameBytes) {
  const fs::path away = root_ / "Ferien Fotos ü";
  const std::string long_one = Write(away / "Großvaters Taschenuhr von vorne.jpg", "first");
  // This name has 25 characters and is cut to the same 23 as the one with "ß", so both compete for
  // one name.
  const std::string clash = Write(root_ / "Gro_vaters_Taschenuhr.jpg", "other bytes");
  std::string name, reason;
  ASSERT_TRUE(PlacePhoto(data_.string(), long_one, &name, &reason)) << reason;
  EXPECT_EQ(name, "Gro_vaters_Taschenu.jpg");
  EXPECT_EQ(Read(data_ / "PHOTOS" / name), "first");
  // The same bytes again: the same name, no second copy.
  std::string again;
  ASSERT_TRUE(PlacePhoto(data_.string(), long_one, &again, &reason));
  EXPECT_EQ(again, name);
  // Other bytes under a name that comes out the same: a new name.
  const std::string other = Write(away / "Großvaters Taschenuhr von vorne.jpg", "second");
  ASSERT_TRUE(PlacePhoto(data_.string(), other, &again, &reason));
  EXPECT_EQ(again, "Gro_vaters_Tasche-2.jpg");
  EXPECT_EQ(Read(data_ / "PHOTOS" / again), "second");
  ASSERT_TRUE(PlacePhoto(data_.string(), clash, &again, &reason));
  EXPECT_EQ(again, "Gro_vaters_Tasche-3.jpg");
  EXPECT_EQ(Entries(), 3u);  // no work file left behind
  // A file in the folder already keeps its name.
  ASSERT_TRUE(PlacePhoto(data_.string(), (data_ / "PHOTOS" / again).string(), &name, &reason));
  EXPECT_EQ(name, again);
  EXPECT_EQ(Entries(), 3u);
}

// Links planted in PHOTOS under the names a copy would take: never written
// through, never taken for a photo of the same bytes, nothing left behind.
TEST_F(PlacePhotoTest, APlantedLinkIsNeverFollowed) {
  const std::string photo = Write(root_ / "Ferien Fotos ü" / "a.jpg", "the bytes");
  // Holds the same bytes as the photo: a comparison that followed the link would take a.jpg for a
  // copy already there.
  const std::string secret = Write(root_ / "secret", "the bytes");
  fs::create_directories(data_ / "PHOTOS");
  fs::create_symlink(secret, data_ / "PHOTOS" / "a.jpg");
  // Leads to nothing: writing through it would create the file nowhere, which is looked for below.
  fs::create_symlink(root_ / "nowhere", data_ / "PHOTOS" / "a-2.jpg");
  std::string name, reason;
  bool copied = false;
  ASSERT_TRUE(PlacePhoto(data_.string(), photo, &name, &reason, &copied)) << reason;
  EXPECT_EQ(name, "a-3.jpg");
  EXPECT_TRUE(copied);
  EXPECT_TRUE(fs::is_symlink(data_ / "PHOTOS" / "a.jpg"));
  EXPECT_FALSE(fs::exists(root_ / "nowhere"));
  EXPECT_EQ(Read(data_ / "PHOTOS" / "a-3.jpg"), "the bytes");
  EXPECT_EQ(Entries(), 3u);  // the two links and the copy: no work file
  // The same bytes again: the copy there is taken, nothing new made.
  ASSERT_TRUE(PlacePhoto(data_.string(), photo, &name, &reason, &copied)) << reason;
  EXPECT_EQ(name, "a-3.jpg");
  EXPECT_FALSE(copied);
  EXPECT_EQ(Entries(), 3u);
}

TEST_F(PlacePhotoTest, AFullDiskLeavesNoCopy) {
  const std::string photo = Write(root_ / "big.jpg", std::string(100000, 'b'));
  Write(root_ / "room", "5000\n");
  ::setenv("ZR_DISK_ROOM", (root_ / "room").c_str(), 1);
  std::string name, reason;
  bool copied = true;
  // EXPECT and not ASSERT, which would leave the test before unsetenv and keep the variable set
  // for later tests in this process.
  EXPECT_FALSE(PlacePhoto(data_.string(), photo, &name, &reason, &copied));
  ::unsetenv("ZR_DISK_ROOM");
  EXPECT_FALSE(copied);
  EXPECT_NE(reason.find("No space left on device"), std::string::npos) << reason;
  EXPECT_EQ(Entries(), 0u);
}

TEST_F(PlacePhotoTest, RefusesWhatCannotBeLinked) {
  std::string name, reason;
  EXPECT_FALSE(PlacePhoto(data_.string(), (root_ / "missing.jpg").string(), &name, &reason));
  EXPECT_NE(reason.find("no such file"), std::string::npos) << reason;
  EXPECT_FALSE(PlacePhoto(data_.string(), root_.string(), &name, &reason));
  EXPECT_NE(reason.find("not a regular file"), std::string::npos) << reason;
  // A memo without room: nothing is copied.
  MemoText full;
  full.SetLine(full.line_count(), "last line");
  const std::string photo = Write(root_ / "a.jpg", "bytes");
  EXPECT_FALSE(LinkPhoto(data_.string(), photo, &full, &name, &reason));
  // Asks for the file by its path, because Entries would throw if PHOTOS was not made.
  EXPECT_FALSE(fs::exists(data_ / "PHOTOS" / "a.jpg"));
  MemoText memo = MemoOf({"Oak chest"});
  ASSERT_TRUE(LinkPhoto(data_.string(), photo, &memo, &name, &reason)) << reason;
  EXPECT_EQ(memo.Line(2), "Photo: a.jpg                  ");
}

}  // namespace
}  // namespace zr::photos

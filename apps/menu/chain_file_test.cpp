/*
 * Holds the chain file's format in place: exact offsets, a round trip, refusal of long texts,
 * reading of damaged bytes, and the file name. TwoReturns supplies the filled-in state from which
 * most of the cases start, either as it is or with one text made too long.
 */
#include "apps/menu/chain_file.h"

#include <gtest/gtest.h>

#include <map>

#include "runtime/platform/settings_dir.h"

namespace zr::qx {
namespace {

// The operator name fills its 8 characters with trailing spaces, which must survive, and the
// second entry has no directory, so both a full and an empty field are covered.
ChainState TwoReturns() {
  ChainState s;
  s.data_path = "/home/ann/cards";
  s.return_directory = "/home/ann";
  s.operator_name = "ANN     ";
  s.security_level = 5;
  s.returns = {MenuReturn{"/m/SUB.MEN", 3, "Sub Menus", "/m"},
               MenuReturn{"/m/KEEPSAKE.MEN", 1, "Other File", ""}};
  return s;
}

TEST(ChainFileTest, LayoutIsByteExact) {
  std::string error;
  const auto bytes = EncodeChainState(TwoReturns(), &error);
  ASSERT_TRUE(bytes) << error;
  // 171 + 2 * 246 = 663 bytes.
  ASSERT_EQ(bytes->size(), kChainHeadSize + 2 * kMenuReturnSize);
  const std::vector<uint8_t>& b = *bytes;
  EXPECT_EQ(b[0], 15);
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 16), "/home/ann/cards");
  EXPECT_EQ(b[16], 0);  // padding is zero
  EXPECT_EQ(b[80], 9);
  EXPECT_EQ(b[160], 8);
  EXPECT_EQ(std::string(b.begin() + 161, b.begin() + 169), "ANN     ");
  EXPECT_EQ(b[169], 5);
  EXPECT_EQ(b[170], 1);
  // Start of the first entry; the offsets added to it are those within an entry.
  const size_t e = kChainHeadSize;
  EXPECT_EQ(b[e], 10);
  EXPECT_EQ(b[e + 80], 3);
  EXPECT_EQ(b[e + 81], 9);
  EXPECT_EQ(std::string(b.begin() + e + 82, b.begin() + e + 91), "Sub Menus");
  EXPECT_EQ(b[e + 162], 2);
  for (size_t i = e + 242; i < e + 246; ++i) EXPECT_EQ(b[i], 0);
}

TEST(ChainFileTest, RoundTripsWithAndWithoutReturns) {
  // The default state has no entries and encodes to the head alone, with the flag at 170 clear.
  for (ChainState s : {TwoReturns(), ChainState{}}) {
    const auto bytes = EncodeChainState(s, nullptr);
    ASSERT_TRUE(bytes);
    EXPECT_EQ((*bytes)[170], s.returns.empty() ? 0 : 1);
    const auto back = DecodeChainState(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, s);
  }
}

TEST(ChainFileTest, TextsThatDoNotFitAreRefusedNotCut) {
  struct Case {
    const char* what;
    ChainState state;
  };
  ChainState long_path;
  // One character more than the 79 a path may have.
  long_path.data_path = std::string(80, 'd');
  ChainState long_return = TwoReturns();
  // The long name sits in the second entry, after a first one that fits, so the check has to reach
  // past the first. The slash makes it 80 characters.
  long_return.returns[1].menu_file = "/" + std::string(79, 'm');
  ChainState long_title = TwoReturns();
  long_title.returns[0].title = std::string(81, 't');
  for (const Case& c : {Case{"data path", long_path}, Case{"menu file", long_return},
                        Case{"item title", long_title}}) {
    std::string error;
    EXPECT_FALSE(EncodeChainState(c.state, &error)) << c.what;
    EXPECT_NE(error.find("at most"), std::string::npos) << c.what << ": " << error;
  }
  ChainState fits;
  // Exactly at the capacity, which must still be accepted.
  fits.data_path = std::string(79, 'd');
  EXPECT_TRUE(EncodeChainState(fits, nullptr));
}

TEST(ChainFileTest, DamagedFilesAreReadSafely) {
  const auto good = *EncodeChainState(TwoReturns(), nullptr);
  // Shorter than the head: no state.
  EXPECT_FALSE(DecodeChainState(std::span(good).first(kChainHeadSize - 1)));
  // A piece of an entry at the end is ignored.
  const auto cut = DecodeChainState(std::span(good).first(kChainHeadSize + kMenuReturnSize + 100));
  // The cut leaves 171 + 246 + 100 bytes, so the first entry is whole and the second is not.
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->returns.size(), 1u);
  // A length byte above its field's capacity is taken as the capacity.
  std::vector<uint8_t> bad = good;
  bad[0] = 200;
  bad[160] = 255;
  const auto clamped = DecodeChainState(bad);
  ASSERT_TRUE(clamped);
  EXPECT_EQ(clamped->data_path.size(), kChainPathCapacity);
  EXPECT_EQ(clamped->operator_name.size(), kChainOperatorCapacity);
}

TEST(ChainFileTest, NamesFollowStationAndWorkDirectory) {
  struct Case {
    std::map<std::string, std::string> vars;
    std::string expected;
  };
  // Without QXSTN the name ends at the dot. A station of seven letters is cut to three, while
  // shorter ones are used whole. The directory comes from WorkDirectory, which supplies the
  // closing separator that ChainFilePath relies on.
  const Case cases[] = {
      {{{"HOME", "/h"}}, "/h/.local/state/keepsake/SAVCHAIN."},
      {{{"ESPATH", "/work/"}, {"QXSTN", "STATION"}}, "/work/SAVCHAIN.STA"},
      // A closing separator is added, never a name glued to the folder.
      {{{"ESPATH", "/work"}, {"QXSTN", "A1"}}, "/work/SAVCHAIN.A1"},
      {{{"XDG_RUNTIME_DIR", "/run/user/7"}, {"QXSTN", "B"}}, "/run/user/7/keepsake/SAVCHAIN.B"},
  };
  for (const Case& c : cases) {
    const platform::Environment env(c.vars);
    EXPECT_EQ(ChainFilePath(platform::WorkDirectory(env), StationCode(env.Get("QXSTN"))), c.expected);
  }
}

}  // namespace
}  // namespace zr::qx

#include "runtime/foundation/data_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/platform/path.h"

namespace zr::foundation {
namespace {

namespace fs = std::filesystem;

class DataPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = platform::MakeTempDirectory("zr_data_path_");
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ + "/data");
    fs::create_directories(root_ + "/empty");
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string root_;
};

TEST_F(DataPathTest, Cases) {
  struct Case {
    std::vector<std::string> args;
    DataPathVerdict verdict;
    std::string data_path;  // when accepted
  };
  const std::string r = root_;
  const Case cases[] = {
      {{}, DataPathVerdict::kNoDataPath, ""},
      {{"-LCD", "/nonexistent/"}, DataPathVerdict::kNoDataPath, ""},
      {{"/K"}, DataPathVerdict::kNoDataPath, ""},  // a switch: names nothing at the root
      {{"ZRGV00000000"}, DataPathVerdict::kNoDataPath, ""},
      {{"/no/such/zrgvxyz/"}, DataPathVerdict::kNoDataPath, ""},  // ZRGV found in the upper-cased copy
      {{r + "/data/"}, DataPathVerdict::kAccepted, r + "/data/"},
      {{r + "/data"}, DataPathVerdict::kAccepted, r + "/data"},
      // Without the trailing separator only the directory above must exist.
      {{r + "/missing"}, DataPathVerdict::kAccepted, r + "/missing"},
      {{r + "/missing/"}, DataPathVerdict::kInvalid, ""},
      {{r + "/missing/deeper"}, DataPathVerdict::kInvalid, ""},
      {{r + "/empty/"}, DataPathVerdict::kAccepted, r + "/empty/"},
      {{"data/"}, DataPathVerdict::kAccepted, r + "/data/"},  // relative to the current directory
      {{"./empty/../data/"}, DataPathVerdict::kAccepted, r + "/data/"},
      {{"Data/"}, DataPathVerdict::kInvalid, ""},  // the path keeps its case
  };
  for (const Case& c : cases) {
    const DataPathCheck check = CheckDataPathArgument(c.args, r);
    const std::string what = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(check.verdict, c.verdict) << what;
    if (c.verdict == DataPathVerdict::kAccepted) {
      EXPECT_EQ(check.data_path, c.data_path) << what;
    }
    EXPECT_EQ(check.passes(), c.verdict != DataPathVerdict::kInvalid) << what;
  }
}

TEST_F(DataPathTest, SlashArgumentIsAnOptionOnlyWhenItNamesNothing) {
  EXPECT_TRUE(IsOptionArgument("-anything"));
  EXPECT_TRUE(IsOptionArgument("/NOIDLE"));
  EXPECT_FALSE(IsOptionArgument("/tmp")) << "an existing root entry is a path";
  EXPECT_FALSE(IsOptionArgument("/a/b"));
  EXPECT_FALSE(IsOptionArgument("/"));
  EXPECT_FALSE(IsOptionArgument("data"));
}

}  // namespace
}  // namespace zr::foundation

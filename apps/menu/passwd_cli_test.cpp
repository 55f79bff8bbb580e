/*
 * Runs RunPasswdCli in-process against a temporary settings directory and inspects the files it
 * leaves there. The fixture supplies the environment, input and captured streams; the tests then
 * read the files back through the settings and password decoders and put the results to
 * CheckLogon. A stored password therefore counts as right when a logon accepts it, not when it
 * equals some expected bytes.
 */
#include "apps/menu/passwd_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "apps/menu/passwords.h"
#include "runtime/foundation/settings_record.h"

namespace zr::qx {
namespace {

class PasswdCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the path, so tests of this fixture that run at the same
    // time do not share files.
    dir_ = std::filesystem::temp_directory_path() /
           ("qx_passwd_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was broken off may have left files here, and the tests check that files are
    // absent, so the directory starts out empty.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "settings");
    env_.Set("ZRSETTINGS", (dir_ / "settings").string());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  int Run(std::vector<std::string> args, const std::string& input) {
    std::istringstream in(input);
    // The streams outlive a single run; emptying them makes a check of err_ speak of the latest
    // run alone.
    out_.str("");
    err_.str("");
    return RunPasswdCli(args, env_, in, out_, err_);
  }
  std::vector<uint8_t> Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir_;
  platform::Environment env_;
  std::ostringstream out_, err_;
};

TEST_F(PasswdCliTest, MasterIsStoredScrambledAndNeverPrinted) {
  ASSERT_EQ(Run({"master"}, "Boss\n"), 0) << err_.str();
  EXPECT_EQ(out_.str().find("BOSS"), std::string::npos);
  const std::string path = foundation::SettingsFilePath(env_, "QX");
  EXPECT_EQ(std::filesystem::status(path).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The vector goes in holding encoded defaults and comes back holding the stored record, which is
  // then decoded.
  std::vector<uint8_t> record = foundation::EncodeMasterValues({});
  ASSERT_TRUE(foundation::LoadSettingsRecord(path, record));
  foundation::MasterValues values;
  ASSERT_TRUE(foundation::DecodeMasterValues(record, &values));
  // Element 0 is the length byte; the scrambled characters start at element 1. BOSS is padded to 8
  // before scrambling, hence 8 and not 4.
  ASSERT_EQ(values.password[0], 8);
  const std::string stored(values.password.begin() + 1, values.password.end());
  EXPECT_NE(stored, "BOSS    ");
  EXPECT_TRUE(CheckLogon("CHIEF", "boss", stored, {}).ok);
  // The screen-save record of the same file is still there.
  std::vector<uint8_t> menu = foundation::EncodeMenuSettings({});
  EXPECT_TRUE(foundation::LoadSettingsRecord(path, menu));
}

TEST_F(PasswdCliTest, BadInputIsRefusedWithNothingWritten) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
  };
  // These cover a missing line, a blank password, nine characters where eight fit, a level that is
  // no digit, an eleven-character name and an unknown command.
  const Case cases[] = {
      {{"master"}, ""},
      {{"master"}, "   \n"},
      {{"master"}, "ninechars\n"},
      {{"add", "ANN", "x"}, "pw\n"},
      {{"add", "TOOLONGNAME", "1"}, "pw\n"},
      {{"add", "ANN", "1"}, ""},
      {{"bogus"}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args, c.input), 2) << c.args[0];
    EXPECT_FALSE(err_.str().empty());
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "settings" / "KEEPSAKE.PWD"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "settings" / "QX.SET"));
}

TEST_F(PasswdCliTest, OperatorsAreAddedAndReplaced) {
  ASSERT_EQ(Run({"add", "ann", "3"}, "one\n"), 0) << err_.str();
  ASSERT_EQ(Run({"add", "BOB", "5"}, "two\n"), 0) << err_.str();
  ASSERT_EQ(Run({"add", "ANN", "4"}, "three\n"), 0) << err_.str();
  // Beside the settings, never beside the program, and private.
  const std::filesystem::path file = dir_ / "settings" / "KEEPSAKE.PWD";
  EXPECT_EQ(std::filesystem::status(file).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::vector<PasswordRecord> records = DecodePasswordFile(Bytes(file));
  // Three adds leave two records, because the second ANN replaces the first, which was typed in
  // lower case.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(CheckLogon("ANN", "three", "", records).ok);
  EXPECT_EQ(CheckLogon("ANN", "three", "", records).level, 4);
  EXPECT_FALSE(CheckLogon("ANN", "one", "", records).ok);
  EXPECT_EQ(CheckLogon("BOB", "TWO", "", records).level, 5);
  ASSERT_EQ(Run({"--system", "OTHER", "add", "CY", "1"}, "x\n"), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "settings" / "OTHER.PWD"));
}

}  // namespace
}  // namespace zr::qx

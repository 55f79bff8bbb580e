/*
 * Checks the password code through its public calls, from the scrambling of one text up to a whole
 * logon. The tests build records with MakePasswordRecord, turn them into bytes and back, and hand
 * record lists to CheckLogon as a password file would supply them. Offsets and expected levels are
 * written out as plain numbers, so a change of the stored layout or of the search order shows up
 * here as a failure.
 */
#include "apps/qx/passwords.h"

#include <gtest/gtest.h>

namespace zr::qx {
namespace {

TEST(PasswordsTest, UnscrambleUndoesScrambleForEveryKeyAndLength) {
  const std::string texts[] = {"", "A", "AB", "SECRET  ", "\xFF\x00\x80z", "ABCDEFGHIJKLMNOPQRST"};
  for (const std::string& text : texts) {
    for (uint8_t key = 0; key <= 9; ++key) {
      const std::string scrambled = Scramble(text, key);
      EXPECT_EQ(scrambled.size(), text.size());
      EXPECT_EQ(Unscramble(scrambled, key), text) << "key " << int(key);
    }
  }
  // The stored form is not the password, and the key changes it.
  EXPECT_NE(Scramble("SECRET  ", 9), "SECRET  ");
  // Two keys must give two stored forms, as the master password and the file's passwords need not
  // share a key.
  EXPECT_NE(Scramble("SECRET  ", 9), Scramble("SECRET  ", 5));
}

TEST(PasswordsTest, RecordLayoutIsByteExact) {
  // Lower case and short on purpose: the checks below expect "ANN" and "PW" in upper case, filled
  // with blanks to 8 characters before the password is scrambled.
  const PasswordRecord r = MakePasswordRecord("ann", "pw", 5);
  const std::vector<uint8_t> b = EncodePasswordRecord(r);
  ASSERT_EQ(b.size(), kPasswordRecordSize);
  EXPECT_EQ(b[0] | b[1] | b[2] | b[3], 0);
  EXPECT_EQ(b[4], 8);
  EXPECT_EQ(std::string(b.begin() + 5, b.begin() + 13), "ANN     ");
  EXPECT_EQ(b[13], 8);
  EXPECT_EQ(std::string(b.begin() + 14, b.begin() + 22), Scramble("PW      ", 5));
  EXPECT_EQ(b[22], 1);
  EXPECT_EQ(b[23], '5');
  const auto back = DecodePasswordRecord(b);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, "ANN     ");
  EXPECT_EQ(back->level, 5);
  EXPECT_TRUE(back->in_use);
}

TEST(PasswordsTest, FileHasStatusRecordAndSkipsDamagedRecords) {
  // The record marked as not in use is still written to the file, so two operators and the status
  // record make three records.
  PasswordRecord gone = MakePasswordRecord("OLD", "X", 1);
  gone.in_use = false;
  std::vector<uint8_t> file = EncodePasswordFile({MakePasswordRecord("ANN", "A", 2), gone});
  ASSERT_EQ(file.size(), 3 * kPasswordRecordSize);
  EXPECT_EQ(file[12], 3);  // stored record count, status record included
  EXPECT_EQ(file[16], 24);
  // Offset 23 holds the level digit, and the factor 2 skips the status record and ANN, so the
  // damage hits OLD alone and ANN must survive it.
  file[2 * kPasswordRecordSize + 23] = 'x';  // a level that is no digit
  file.resize(file.size() + 10);             // a piece of a record at the end
  const std::vector<PasswordRecord> records = DecodePasswordFile(file);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "ANN     ");
  EXPECT_TRUE(DecodePasswordFile(EncodePasswordFile({})).empty());
}

TEST(PasswordsTest, LogonChecks) {
  // This deleted BOB stands before the live one with the same password; level 7 in a result would
  // mean that the in-use mark was ignored.
  PasswordRecord deleted = MakePasswordRecord("BOB", "OLD", 7);
  deleted.in_use = false;
  const std::vector<PasswordRecord> records = {
      deleted, MakePasswordRecord("BOB", "NEW", 3), MakePasswordRecord("CHIEF", "FILEPW", 4),
      MakePasswordRecord("BOB", "OLD", 2)};
  const std::string master = Scramble(NormalPassword("boss"), kMasterKey);
  struct Case {
    const char* name;
    const char* typed;
    std::string master;
    bool ok;
    uint8_t level;
  };
  const Case cases[] = {
      {"CHIEF", "BOSS", master, true, 9},
      {"chief", "boss", master, true, 9},    // compared in upper case
      {"CHIEF", "", "", false, 0},           // no master password: refused
      {"CHIEF", "        ", "", false, 0},
      {"CHIEF", "FILEPW", master, true, 4},  // the file's CHIEF when the master differs
      {"BOB", "new", master, true, 3},
      {"BOB", "OLD", master, true, 2},       // the deleted match is skipped
      {"BOB", "WRONG", master, false, 0},
      {"NOBODY", "NEW", master, false, 0},
      {"BOB", "NEWXXXXXTOOLONG", master, false, 0},
  };
  for (const Case& c : cases) {
    const LogonResult r = CheckLogon(c.name, c.typed, c.master, records);
    EXPECT_EQ(r.ok, c.ok) << c.name << "/" << c.typed;
    EXPECT_EQ(r.level, c.level) << c.name << "/" << c.typed;
  }
  EXPECT_FALSE(CheckLogon("BOB", "NEW", master, {}).ok);  // header-only file
  // The last argument is asked during the search; answering true breaks it off, and the logon is
  // refused although BOB with NEW is in the list.
  EXPECT_FALSE(CheckLogon("BOB", "NEW", master, records, [] { return true; }).ok);
}

TEST(PasswordsTest, PasswordFileNameLosesBlanks) {
  // The directory may come with or without its closing slash; the path gets exactly one either
  // way.
  EXPECT_EQ(PasswordFilePath("/opt/bin/", "KEEP SAK"), "/opt/bin/KEEPSAK.PWD");
  EXPECT_EQ(PasswordFilePath("/opt/bin", "QX"), "/opt/bin/QX.PWD");
}

}  // namespace
}  // namespace zr::qx

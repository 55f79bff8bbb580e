// Passwords of the menu program: the scrambling of stored passwords, the
// password file, the master password and the check of a logon.
//
// Scrambling is not encryption. It only keeps the stored passwords from
// being read at a glance; anybody with the program can undo it. The file
// layouts depend on it, so it stays as it is; protect the password file and
// the settings file by their file permissions.
//
// Scramble(S, k) over the n characters S[1..n] with the table T[0..7] and
// the shift s: for each q, p = ((n - q + s) mod n) + 1 and
//   scramble:   R[q] = S[p] + T[p mod 8] + (9 - k)
//   unscramble: R[q] = S[p] - T[q mod 8] - (9 - k)      (all mod 256)
// The partner of the partner is q itself, so unscramble undoes scramble.
// Key 9 (the highest security level) is the master password's; a password
// file record uses its own level.
//
// Password file "<settings directory><system name>.PWD": a data file of
// records of 24 bytes (record 0 the status record of every data file, see
// runtime/store/file_format.h). Each further record:
//
//   offset  bytes  field
//        0      4  status: 0 in use, any other value a deleted record
//        4      9  operator name: length byte, up to 8 characters, upper
//                  case, blank-padded to 8
//       13      9  password: length byte and 8 characters, scrambled with
//                  the record's level as key
//       22      2  security level: length byte and one decimal digit
//
// A password as the operator types it is upper-cased and blank-padded (or
// cut) to 8 characters before it is compared or scrambled.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zr::qx {

inline constexpr size_t kPasswordRecordSize = 24;
inline constexpr size_t kPasswordLength = 8;
inline constexpr std::string_view kMasterOperator = "CHIEF   ";
inline constexpr uint8_t kMasterKey = 9;
inline constexpr std::string_view kPasswordFileExtension = ".PWD";

std::string Scramble(std::string_view text, uint8_t key);
std::string Unscramble(std::string_view text, uint8_t key);

// Upper case (ASCII letters), blank-padded or cut to 8.
std::string NormalPassword(std::string_view typed);
std::string NormalOperator(std::string_view typed);

struct PasswordRecord {
  bool in_use = true;
  std::string name;       // 8 characters
  std::string password;   // scrambled, as stored
  uint8_t level = 0;      // 0..9
};

// One record from its 24 bytes; nullopt when a length byte or the level
// digit is out of range.
std::optional<PasswordRecord> DecodePasswordRecord(std::span<const uint8_t> bytes);
std::vector<uint8_t> EncodePasswordRecord(const PasswordRecord& record);
// A record for an operator, the typed password scrambled with the level.
PasswordRecord MakePasswordRecord(std::string_view name, std::string_view typed, uint8_t level);

// A whole password file of the records (status record first).
std::vector<uint8_t> EncodePasswordFile(const std::vector<PasswordRecord>& records);
// The records 1 onward of a file's bytes; a damaged record is skipped, a
// piece at the end is ignored.
std::vector<PasswordRecord> DecodePasswordFile(std::span<const uint8_t> bytes);

// "<settings directory><system name without blanks>.PWD".
std::string PasswordFilePath(std::string_view settings_directory, std::string_view system_name);

struct LogonResult {
  bool ok = false;
  std::string name;
  uint8_t level = 0;
};

// Checks a logon. operator_name as typed (normalised here), typed the
// password as typed. master_scrambled is the master password as stored; an
// empty one never matches (no password is built in). records are the
// password file's, searched in order for the first record in use with the
// name and password; stop, when given, is asked before each record and ends
// the search (without a match) when it says so.
LogonResult CheckLogon(std::string_view operator_name, std::string_view typed,
                       std::string_view master_scrambled,
                       const std::vector<PasswordRecord>& records,
                       const std::function<bool()>& stop = nullptr);

}  // namespace zr::qx

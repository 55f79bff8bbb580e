/*
 * Turns typed names and passwords into fixed 24-byte records and back, and decides whether a logon
 * matches. Names and passwords pass through the same normalising step both when a record is made
 * and when a logon is checked, so the two sides compare as equal 8-character strings. The level is
 * stored beside the password and is also its scrambling key, so changing a record's level means
 * scrambling its password again.
 */
#include "apps/menu/passwords.h"

#include <algorithm>

#include "runtime/store/file_format.h"

namespace zr::qx {
namespace {

// The scramble table and shift of the installation; every program that
// reads or writes scrambled passwords uses these.
constexpr std::array<uint8_t, 8> kTable = {0x5A, 0x17, 0xC3, 0x2E, 0x91, 0x4B, 0xE8, 0x36};
constexpr size_t kShift = 3;

// Positions count from 1, and q must lie in 1..n so that n - q cannot wrap; n is never 0 here
// because the callers' loops do not run for an empty text. With n = 8, position 1 gives (10 mod 8)
// + 1 = 3, and 3 gives (8 mod 8) + 1 = 1.
size_t Partner(size_t q, size_t n) { return ((n - q + kShift) % n) + 1; }

void PutLe32(std::vector<uint8_t>* out, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int32_t GetLe32(std::span<const uint8_t> at) {
  return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                              (static_cast<uint32_t>(at[2]) << 16) |
                              (static_cast<uint32_t>(at[3]) << 24));
}

// text must not be longer than capacity, or the unsigned count of blanks wraps;
// EncodePasswordRecord cuts its texts to 8 first. The length byte counts the text without the
// blanks added here.
void PutText(std::vector<uint8_t>* out, std::string_view text, size_t capacity) {
  out->push_back(static_cast<uint8_t>(text.size()));
  out->insert(out->end(), text.begin(), text.end());
  out->insert(out->end(), capacity - text.size(), ' ');
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string Pad8(std::string text) {
  text.resize(kPasswordLength, ' ');
  return text;
}

}  // namespace

std::string Scramble(std::string_view text, uint8_t key) {
  const size_t n = text.size();
  std::string out(n, '\0');
  // Key 9 gives offset 0 and key 4 gives 5. A key above 9 wraps in the byte, but alike in
  // Unscramble, so the pair still cancels.
  const uint8_t offset = static_cast<uint8_t>(9 - key);
  for (size_t q = 1; q <= n; ++q) {
    const size_t p = Partner(q, n);
    out[q - 1] = static_cast<char>(static_cast<uint8_t>(text[p - 1]) + kTable[p % 8] + offset);
  }
  return out;
}

std::string Unscramble(std::string_view text, uint8_t key) {
  const size_t n = text.size();
  std::string out(n, '\0');
  const uint8_t offset = static_cast<uint8_t>(9 - key);
  for (size_t q = 1; q <= n; ++q) {
    const size_t p = Partner(q, n);
    // The table index is q here but p in Scramble, since the character now at p came from q. For n
    // = 8, Scramble moves character 1 to position 3 with kTable[1]; here q = 1 reads position 3
    // and takes kTable[1] off again.
    out[q - 1] = static_cast<char>(static_cast<uint8_t>(text[p - 1]) - kTable[q % 8] - offset);
  }
  return out;
}

std::string NormalPassword(std::string_view typed) { return Pad8(Upper(typed.substr(0, 8))); }
std::string NormalOperator(std::string_view typed) { return Pad8(Upper(typed.substr(0, 8))); }

std::optional<PasswordRecord> DecodePasswordRecord(std::span<const uint8_t> bytes) {
  if (bytes.size() < kPasswordRecordSize) return std::nullopt;
  PasswordRecord r;
  r.in_use = GetLe32(bytes.first(4)) == 0;
  const uint8_t name_length = bytes[4];
  const uint8_t password_length = bytes[13];
  if (name_length > 8 || password_length > 8 || bytes[22] != 1) return std::nullopt;
  if (bytes[23] < '0' || bytes[23] > '9') return std::nullopt;
  r.name = Pad8(std::string(reinterpret_cast<const char*>(bytes.data() + 5), name_length));
  // Unlike the name, the password is not padded: Partner depends on the length, so extra blanks
  // would change how it unscrambles.
  r.password = std::string(reinterpret_cast<const char*>(bytes.data() + 14), password_length);
  r.level = static_cast<uint8_t>(bytes[23] - '0');
  return r;
}

std::vector<uint8_t> EncodePasswordRecord(const PasswordRecord& record) {
  std::vector<uint8_t> out;
  out.reserve(kPasswordRecordSize);
  PutLe32(&out, record.in_use ? 0 : store::kEndOfChain);
  PutText(&out, std::string_view(record.name).substr(0, 8), 8);
  PutText(&out, std::string_view(record.password).substr(0, 8), 8);
  out.push_back(1);
  out.push_back(static_cast<uint8_t>('0' + std::min<uint8_t>(record.level, 9)));
  return out;
}

PasswordRecord MakePasswordRecord(std::string_view name, std::string_view typed, uint8_t level) {
  PasswordRecord r;
  r.name = NormalOperator(name);
  r.level = std::min<uint8_t>(level, 9);
  // The key is the level after the cap at 9, the same value that the stored digit gives back on
  // reading.
  r.password = Scramble(NormalPassword(typed), r.level);
  return r;
}

std::vector<uint8_t> EncodePasswordFile(const std::vector<PasswordRecord>& records) {
  std::vector<uint8_t> out;
  // The status record. Records marked deleted here are not put on the free
  // chain (the chain stays empty), so they are never reused.
  PutLe32(&out, store::kEndOfChain);
  PutLe32(&out, 0);
  PutLe32(&out, 0);
  // The count includes the status record: two operators give 3, in a file of 72 bytes.
  PutLe32(&out, static_cast<int32_t>(records.size() + 1));
  PutLe32(&out, static_cast<int32_t>(kPasswordRecordSize));
  out.resize(kPasswordRecordSize, 0);
  for (const PasswordRecord& r : records) {
    const std::vector<uint8_t> bytes = EncodePasswordRecord(r);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

std::vector<PasswordRecord> DecodePasswordFile(std::span<const uint8_t> bytes) {
  std::vector<PasswordRecord> records;
  // Starting one record in skips the status record. Of 60 bytes only the record at 24 is read,
  // since one at 48 would need 72.
  for (size_t at = kPasswordRecordSize; at + kPasswordRecordSize <= bytes.size();
       at += kPasswordRecordSize) {
    if (auto r = DecodePasswordRecord(bytes.subspan(at, kPasswordRecordSize))) {
      records.push_back(std::move(*r));
    }
  }
  return records;
}

std::string PasswordFilePath(std::string_view settings_directory, std::string_view system_name) {
  std::string name;
  for (char c : system_name) {
    if (c != ' ') name += c;
  }
  std::string dir(settings_directory);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + name + std::string(kPasswordFileExtension);
}

LogonResult CheckLogon(std::string_view operator_name, std::string_view typed,
                       std::string_view master_scrambled,
                       const std::vector<PasswordRecord>& records,
                       const std::function<bool()>& stop) {
  const std::string name = NormalOperator(operator_name);
  const std::string password = NormalPassword(typed);
  // An empty master must be ruled out first: it would unscramble and pad to eight blanks, which a
  // blank typed password equals. A failed master check goes on to the records.
  if (name == kMasterOperator && !master_scrambled.empty() &&
      NormalPassword(Unscramble(master_scrambled, kMasterKey)) == password) {
    return LogonResult{true, name, 9};
  }
  for (const PasswordRecord& r : records) {
    if (stop && stop()) break;
    if (!r.in_use || r.name != name) continue;
    // A wrong password does not end the search, so a later record of the same name can still
    // match.
    if (NormalPassword(Unscramble(r.password, r.level)) == password) {
      return LogonResult{true, r.name, r.level};
    }
  }
  return LogonResult{};
}

}  // namespace zr::qx

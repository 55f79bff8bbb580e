// The global variable space: the 539-byte block through which the menu
// program tells the programs it has run who is logged on.
//
// Layout (offsets from the start of the block; the payload starts at 13):
//
//   offset  bytes  field
//        0      9  signature "TOLLGATE": length byte 8 and the 8 characters,
//                  or the 8 characters followed by a zero byte
//        9      4  block size, 32-bit little-endian (539)
//       13      9  operator name, text of up to 8 characters
//       22      9  system name, up to 8: the program that made the block
//       31      1  security level, 0..9
//       32     41  company name, up to 40
//       73     80  launch program, up to 79
//      153    129  launch parameters, up to 128
//      282    256  restart arguments, up to 255
//      538      1  string form: 0x50 'P' texts are length-prefixed;
//                  0x43 'C' the texts at 13, 22, 32 and 73 are
//                  zero-terminated and are converted on receipt
//
// A text is a length byte followed by its characters; the bytes past the
// length are undefined. This header is the one description of the layout;
// everything reads and writes the block through the helpers below.
//
// A block travels on the command line as "ZRGV" followed by 8 characters
// that encode a 32-bit address (here: the token that names the shared
// object, see runtime/platform/shm.h): its four bytes, lowest first, each as
// two characters, low nibble first, each written as 0x30 + nibble (so "0".."9"
// and ":;<=>?"). The decoder takes only the low four bits of each character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zr::foundation {

inline constexpr size_t kGlobalSpaceSize = 539;
inline constexpr size_t kGlobalSpaceHeaderSize = 13;
inline constexpr size_t kGlobalSpacePayloadSize = kGlobalSpaceSize - kGlobalSpaceHeaderSize;
inline constexpr std::string_view kGlobalSpaceSignature = "TOLLGATE";
inline constexpr std::string_view kGlobalSpaceArgumentPrefix = "ZRGV";
inline constexpr size_t kAddressCharacters = 8;

inline constexpr size_t kSignatureOffset = 0;
inline constexpr size_t kSignatureBytes = 9;
inline constexpr size_t kBlockSizeOffset = 9;
inline constexpr size_t kSecurityLevelOffset = 31;
inline constexpr size_t kStringFormOffset = 538;

inline constexpr uint8_t kStringFormPrefixed = 0x50;        // 'P'
inline constexpr uint8_t kStringFormZeroTerminated = 0x43;  // 'C'

// A text field: where its length byte lies and how many characters it holds.
struct TextField {
  size_t offset;
  size_t capacity;
};
inline constexpr TextField kOperatorName{13, 8};
inline constexpr TextField kSystemName{22, 8};
inline constexpr TextField kCompanyName{32, 40};
inline constexpr TextField kLaunchProgram{73, 79};
inline constexpr TextField kLaunchParameters{153, 128};
inline constexpr TextField kRestartArguments{282, 255};

// The texts of a private block.
inline constexpr std::string_view kPrivateOperatorName = "********";
inline constexpr std::string_view kPrivateCompanyName = "Fenwick Lane Systems";

// The 8 characters that follow "ZRGV" for an address.
std::string EncodeAddress(uint32_t address);
// The address of 8 characters (only the low four bits of each count);
// text must hold at least 8 characters (characters past the 8th are ignored).
uint32_t DecodeAddress(std::string_view text);

// True when the first 9 bytes of a block carry the signature, either as a
// length-prefixed text or as a text up to the first zero byte (at most 8
// characters).
bool HoldsSignature(const uint8_t* first_bytes, std::string_view signature);

// A view of one block of kGlobalSpaceSize bytes; the memory belongs to the
// caller. Reads clamp a length byte to the field's capacity.
class GlobalSpaceView {
 public:
  explicit GlobalSpaceView(uint8_t* block) : block_(block) {}

  uint8_t* data() const { return block_; }
  uint8_t* payload() const { return block_ + kGlobalSpaceHeaderSize; }

  std::string Text(TextField field) const;
  // Stores text length-prefixed; false (nothing changed) when it is longer
  // than the field holds.
  bool SetText(TextField field, std::string_view text);

  uint32_t block_size() const;
  void set_block_size(uint32_t size);
  uint8_t security_level() const { return block_[kSecurityLevelOffset]; }
  void set_security_level(uint8_t level) { block_[kSecurityLevelOffset] = level; }
  uint8_t string_form() const { return block_[kStringFormOffset]; }
  void set_string_form(uint8_t form) { block_[kStringFormOffset] = form; }

  std::string operator_name() const { return Text(kOperatorName); }
  std::string system_name() const { return Text(kSystemName); }
  std::string company_name() const { return Text(kCompanyName); }
  std::string launch_program() const { return Text(kLaunchProgram); }
  std::string launch_parameters() const { return Text(kLaunchParameters); }
  std::string restart_arguments() const { return Text(kRestartArguments); }

  // Writes the signature length-prefixed and the block size 539.
  void WriteHeader(std::string_view signature);

  // The contents of a private block: operator "********", system name the
  // first 8 characters of program_name, level 0, company "Fenwick Lane
  // Systems", no launch program, string form 0x50.
  void PreparePrivatePayload(std::string_view program_name);

  // When the string form is 0x43: turns the zero-terminated operator name,
  // system name, company name and launch program into length-prefixed texts
  // in place (each scanned for its zero byte up to its capacity) and sets
  // the string form 0x50. Any other string form is left alone. True when it
  // converted.
  bool ConvertZeroTerminatedTexts();

 private:
  uint8_t* block_;
};

}  // namespace zr::foundation

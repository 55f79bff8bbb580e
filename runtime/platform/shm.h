// A block of memory shared between programs: a POSIX shared memory object
// named "/zrgv-xxxxxxxx" (the 32-bit token as eight lower-case hex digits),
// mapped read-write.
//
// The creator makes the object with mode 0600. A receiver opens it only
// when the object is a regular object owned by the receiver's own user, not
// writable by group or others, and at least as large as asked for; any
// other object is refused with a reason, exactly as if it were not there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zr::platform {

// "/zrgv-" and the token as eight lower-case hex digits.
std::string SharedBlockName(uint32_t token);

class SharedBlock {
 public:
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;
  // Unmaps the block; the object itself stays until Remove.
  ~SharedBlock();

  // Creates a new object of size bytes (zero-filled), mode 0600, under a
  // fresh random token (or under *token when token_given). Null with
  // *error when it cannot be made.
  static std::unique_ptr<SharedBlock> Create(size_t size, std::string* error,
                                             const uint32_t* token_given = nullptr);

  // Opens the object of the token and maps its first size bytes, after the
  // owner, mode and size checks. Null with *reason when refused.
  static std::unique_ptr<SharedBlock> Open(uint32_t token, size_t size, std::string* reason);

  // Removes the object of the token; false with *error when that fails.
  static bool Remove(uint32_t token, std::string* error);

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  uint32_t token() const { return token_; }

 private:
  SharedBlock(uint8_t* data, size_t size, uint32_t token) : data_(data), size_(size), token_(token) {}

  uint8_t* data_;
  size_t size_;
  uint32_t token_;
};

}  // namespace zr::platform

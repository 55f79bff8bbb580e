// Finding or making the global variable space at start-up.
//
// A program walks its command-line arguments from the first to the last;
// an argument that begins with "ZRGV" (exact case) names a shared block by
// the 8 characters after it. The first such block that can be opened (owner
// and mode checks, see runtime/platform/shm.h) and carries the signature is
// used, after its zero-terminated texts are converted when its string form
// asks for it. When none is found the program makes a private block with the
// default contents.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/foundation/global_space.h"
#include "runtime/platform/shm.h"

namespace zr::foundation {

// The block a program works with: received from the command line, or its
// own private one.
class GlobalBlock {
 public:
  GlobalBlock(const GlobalBlock&) = delete;
  GlobalBlock& operator=(const GlobalBlock&) = delete;
  ~GlobalBlock();

  // A private block with the default contents for the program name; null
  // when the memory cannot be had.
  static std::unique_ptr<GlobalBlock> MakePrivate(std::string_view signature,
                                                  std::string_view program_name);
  // A block received from another program (already checked).
  static std::unique_ptr<GlobalBlock> Received(std::unique_ptr<platform::SharedBlock> shared);

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  uint8_t* payload() { return data_ + kGlobalSpaceHeaderSize; }
  GlobalSpaceView view() const { return GlobalSpaceView(data_); }

  // True when this program made the block itself.
  bool is_private() const { return shared_ == nullptr; }
  // The token of a received block (0 for a private one).
  uint32_t token() const { return shared_ ? shared_->token() : 0; }

 private:
  GlobalBlock(uint8_t* data, std::unique_ptr<platform::SharedBlock> shared)
      : data_(data), shared_(std::move(shared)) {}

  uint8_t* data_;
  std::unique_ptr<platform::SharedBlock> shared_;  // null for a private block
};

// What became of one "ZRGV" argument.
struct BlockArgument {
  size_t index = 0;       // position among the arguments
  std::string argument;   // the argument as given
  uint32_t token = 0;     // decoded from its 8 characters
  bool accepted = false;
  std::string reason;     // why it was not accepted
};

// Walks args (the command-line arguments, program name excluded) for the
// first acceptable block; converts its texts when its string form is 0x43.
// Every "ZRGV" argument looked at is reported in *looked_at when given.
// Null when no argument yields a block.
std::unique_ptr<GlobalBlock> FindBlockOnCommandLine(const std::vector<std::string>& args,
                                                    std::string_view signature,
                                                    std::vector<BlockArgument>* looked_at);

// The "ZRGV" argument for a token: "ZRGV" and its 8 characters.
std::string BlockArgumentFor(uint32_t token);

// Writes the block's "ZRGV" argument as one line on out, for the programs
// started next. When the line cannot be written nobody learns the argument,
// so nobody could ever free the block: it is removed and false returned.
bool PublishBlockArgument(const platform::SharedBlock& block, std::ostream& out);

}  // namespace zr::foundation

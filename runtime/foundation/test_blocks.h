// Shared blocks made for a test and removed at its end.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/foundation/global_space.h"
#include "runtime/platform/shm.h"

namespace zr::foundation {

class TestBlocks {
 public:
  ~TestBlocks() {
    std::string ignored;
    for (auto& b : blocks_) platform::SharedBlock::Remove(b->token(), &ignored);
  }
  // A block of 539 bytes with a length-prefixed signature and level.
  platform::SharedBlock* Make(uint8_t level, bool with_signature = true) {
    std::string error;
    auto block = platform::SharedBlock::Create(kGlobalSpaceSize, &error);
    if (!block) return nullptr;
    GlobalSpaceView view(block->data());
    if (with_signature) view.WriteHeader(kGlobalSpaceSignature);
    view.PreparePrivatePayload("TESTS");
    view.set_security_level(level);
    blocks_.push_back(std::move(block));
    return blocks_.back().get();
  }

 private:
  std::vector<std::unique_ptr<platform::SharedBlock>> blocks_;
};

}  // namespace zr::foundation

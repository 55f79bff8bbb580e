#include "runtime/foundation/global_block.h"

#include <new>

namespace zr::foundation {

GlobalBlock::~GlobalBlock() {
  if (shared_ == nullptr) delete[] data_;
}

std::unique_ptr<GlobalBlock> GlobalBlock::MakePrivate(std::string_view signature,
                                                      std::string_view program_name) {
  // The allocator's failure hook (the out-of-memory box) sees a failure
  // first; without one a failure gives null here.
  uint8_t* data = new (std::nothrow) uint8_t[kGlobalSpaceSize]();
  if (data == nullptr) return nullptr;
  GlobalSpaceView view(data);
  view.WriteHeader(signature);
  view.PreparePrivatePayload(program_name);
  return std::unique_ptr<GlobalBlock>(new GlobalBlock(data, nullptr));
}

std::unique_ptr<GlobalBlock> GlobalBlock::Received(std::unique_ptr<platform::SharedBlock> shared) {
  uint8_t* data = shared->data();
  return std::unique_ptr<GlobalBlock>(new GlobalBlock(data, std::move(shared)));
}

std::unique_ptr<GlobalBlock> FindBlockOnCommandLine(const std::vector<std::string>& args,
                                                    std::string_view signature,
                                                    std::vector<BlockArgument>* looked_at) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.compare(0, kGlobalSpaceArgumentPrefix.size(), kGlobalSpaceArgumentPrefix) != 0) continue;
    BlockArgument report;
    report.index = i;
    report.argument = arg;
    std::unique_ptr<platform::SharedBlock> shared;
    if (arg.size() < kGlobalSpaceArgumentPrefix.size() + kAddressCharacters) {
      report.reason = "fewer than 8 characters after ZRGV";
    } else {
      report.token = DecodeAddress(std::string_view(arg).substr(kGlobalSpaceArgumentPrefix.size()));
      shared = platform::SharedBlock::Open(report.token, kGlobalSpaceSize, &report.reason);
      if (shared && !HoldsSignature(shared->data(), signature)) {
        report.reason = platform::SharedBlockName(report.token) + ": no signature";
        shared.reset();
      }
    }
    report.accepted = shared != nullptr;
    if (looked_at != nullptr) looked_at->push_back(report);
    if (shared) {
      auto block = GlobalBlock::Received(std::move(shared));
      block->view().ConvertZeroTerminatedTexts();
      return block;
    }
  }
  return nullptr;
}

std::string BlockArgumentFor(uint32_t token) {
  return std::string(kGlobalSpaceArgumentPrefix) + EncodeAddress(token);
}

bool PublishBlockArgument(const platform::SharedBlock& block, std::ostream& out) {
  out << BlockArgumentFor(block.token()) << "\n" << std::flush;
  if (out) return true;
  std::string ignored;
  platform::SharedBlock::Remove(block.token(), &ignored);
  return false;
}

}  // namespace zr::foundation

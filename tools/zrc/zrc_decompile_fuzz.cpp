// Decompiles arbitrary bytes as each kind of support file. Whatever decodes
// must give a source that the compiler reads without crashing; a source
// that compiles must compile again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "tools/zrc/compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zr::zrc::ResourceKind;
  const std::span<const uint8_t> bytes(data, size);
  for (ResourceKind kind : {ResourceKind::kScreen, ResourceKind::kMenu,
                            ResourceKind::kManual, ResourceKind::kPrinter}) {
    std::string source;
    std::string message;
    if (!zr::zrc::Decompile(bytes, kind, &source, &message)) continue;
    std::vector<uint8_t> first;
    ResourceKind compiled_kind;
    zr::zrc::CompileError error;
    if (!zr::zrc::Compile(source, &first, &compiled_kind, &error)) continue;
    std::string again_source;
    if (!zr::zrc::Decompile(first, kind, &again_source, &message)) {
      std::abort();
    }
    std::vector<uint8_t> second;
    if (!zr::zrc::Compile(again_source, &second, &compiled_kind, &error) ||
        second != first) {
      std::abort();
    }
  }
  return 0;
}

// zrdump: shows a data or index file of the record store, or checks data
// files and their indexes (zrdump --help says how). The catalogue's record
// layout is checked in data files of its record size.
#include <iostream>
#include <string>
#include <vector>

#include "apps/catalogue/item_record.h"
#include "runtime/store/check.h"
#include "runtime/platform/standard_options.h"
#include "runtime/platform/signals.h"

namespace {

zr::store::RecordLayout CatalogueLayout() {
  namespace k = zr::catalogue;
  zr::store::RecordLayout layout;
  layout.record_size = k::kRecordLength;
  layout.memo_link_offset = static_cast<size_t>(k::InfoOf(k::Field::kMemos).offset);
  layout.memo_next_offset = static_cast<size_t>(k::kMemoNextOffset);
  for (const k::FieldInfo& f : k::kFieldTable) {
    if (f.type == 'M') continue;
    layout.fields.push_back({std::string(f.name), static_cast<size_t>(f.offset), f.length,
                             f.type == 'N'});
  }
  return layout;
}

}  // namespace

int main(int argc, char** argv) {
  zr::platform::IgnoreFileSizeSignal();
  std::vector<std::string> args(argv + 1, argv + argc);
  const zr::store::RecordLayout layout = CatalogueLayout();
  return zr::platform::FinishStandardOutput("zrdump",
                                            zr::store::ZrdumpMain(args, std::cout, std::cerr, &layout));
}

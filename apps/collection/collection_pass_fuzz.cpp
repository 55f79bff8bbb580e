// Runs the statistics pass and the search by any word over a data file made
// from the fuzzer's bytes. Whatever the file holds (lengths past their
// fields, numbers that are not numbers, memo links anywhere, loops in memo
// chains), the pass must neither crash nor read out of bounds; a failure of
// the store ends through its fatal path, recorded here.
//
// Input: byte 0 the length of the query, then the query's bytes (code page
// 437 words), then the data file's bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/collection/totals.h"
#include "apps/collection/word_search.h"
#include "runtime/platform/clock.h"
#include "runtime/store/failure_ui.h"
#include "runtime/store/store.h"

namespace {

class FuzzUi final : public zr::store::FailureUi {
 public:
  void ShowRow(int, std::string_view) override {}
  void ClearRow(int) override {}
  int ReadKey() override { return -1; }
  void EndProgram(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace zr;
  if (size < 1) return 0;
  const size_t query_length = std::min<size_t>(bytes[0], size - 1);
  const std::string query(reinterpret_cast<const char*>(bytes + 1), query_length);
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("zr_collection_fuzz_" + std::to_string(getpid()) + ".DAT");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes + 1 + query_length),
              static_cast<std::streamsize>(size - 1 - query_length));
  }
  platform::VirtualClock clock(platform::LocalTime{});
  FuzzUi ui;
  store::Store store(clock, ui);
  store.set_report_path(path.string() + ".OR");
  store.switches().record_size_tolerance = true;
  store::DataFile data;
  store.OpenDataFile(data, path.string(), 255);
  if (store.success() && store.pending_failure() == 0) {
    collection::TotalsOptions options;
    options.group_limit = 64;
    const collection::CatalogueTotals totals = collection::ComputeTotals(store, data, options);
    (void)totals;
    store.ClearPendingFailure();
    const collection::SearchResults found =
        collection::SearchCatalogue(store, data, collection::WordQuery(query), 16);
    (void)found;
  }
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::filesystem::remove(path.string() + ".OR", ec);
  return 0;
}

// shared_bench: what shared mode costs. The record store runs the same four
// tasks on the same generated catalogue twice, in normal mode and in shared
// mode (records and pages read from the files, status records written at
// once, the other stations' locks looked at), and prints both times and
// their ratio:
//
//   shared_bench [--records N] [--action-items M] [--actions K]
//
// Tasks (N records, 100000 by default): bulk add with both keys; N random
// exact finds by key 1, each reading its record; a walk of index 1 reading
// every record; deleting 10% of the records at random with both keys.
//
// Then the data-entry program's confirmed add at M items (1000000 by
// default): K items (100) added one by one into a catalogue of M items,
// each as the program adds it and makes it durable (in shared mode inside
// the station's change: the data file's and both index files' status
// records locked around it). Exit code 1 when a side failed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/item_record.h"
#include "apps/catalogue/station_locks.h"
#include "runtime/platform/clock.h"
#include "runtime/store/store.h"
#include "tools/bench/store_bench_data.h"
#include "tools/bench/store_bench_engines.h"

namespace zr::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

class Counter final : public WalkVisitor {
 public:
  void Visit(int32_t, const catalogue::ItemRecord&) override { ++count; }
  int64_t count = 0;
};

// The four tasks on one side; times in seconds, or negative on failure.
bool RunTasks(const Catalogue& data, const std::string& dir, bool shared, double times[4]) {
  std::unique_ptr<Engine> e = MakeStoreEngine(dir, true, shared);
  catalogue::ItemRecord record;
  auto t = Clock::now();
  if (!e->Open(Engine::Mode::kCreate)) return false;
  for (int32_t i = 0; i < data.size(); ++i) {
    data.Fill(i, &record);
    if (!e->Add(i + 1, record, data.TypeKey(i), data.MakerKey(i))) return false;
  }
  if (!e->Close()) return false;
  times[0] = Seconds(t);

  std::mt19937_64 random(7);
  t = Clock::now();
  if (!e->Open(Engine::Mode::kRead)) return false;
  for (int32_t i = 0; i < data.size(); ++i) {
    const auto k = static_cast<int32_t>(random() % static_cast<uint64_t>(data.size()));
    if (e->Find(data.TypeKey(k), &record) == 0) return false;
  }
  if (!e->Close()) return false;
  times[1] = Seconds(t);

  t = Clock::now();
  Counter counter;
  if (!e->Open(Engine::Mode::kRead) || !e->Walk(counter) || !e->Close()) return false;
  if (counter.count != data.size()) return false;
  times[2] = Seconds(t);

  std::vector<bool> gone(static_cast<size_t>(data.size()), false);
  t = Clock::now();
  if (!e->Open(Engine::Mode::kWrite)) return false;
  for (int32_t n = 0; n < data.size() / 10;) {
    const auto k = static_cast<int32_t>(random() % static_cast<uint64_t>(data.size()));
    if (gone[static_cast<size_t>(k)]) continue;
    gone[static_cast<size_t>(k)] = true;
    if (!e->Delete(k + 1, data.TypeKey(k), data.MakerKey(k))) return false;
    ++n;
  }
  if (!e->Close()) return false;
  times[3] = Seconds(t);
  return true;
}

class QuietUi final : public store::FailureUi {
 public:
  void ShowRow(int, std::string_view) override {}
  void ClearRow(int) override {}
  int ReadKey() override { return 'A'; }
  void EndProgram(int) override { std::exit(1); }
};

// K confirmed adds into the catalogue in dir, as the data-entry program
// makes them; seconds for all of them.
double ConfirmedAdds(const Catalogue& data, const std::string& dir, bool shared, int actions) {
  platform::SystemClock clock;
  QuietUi ui;
  store::Store store(clock, ui);
  store.switches().shared_mode = shared;
  store.switches().wait_for_locks = shared;
  catalogue::CatalogueFiles files(store);
  if (!files.OpenExisting(catalogue::CataloguePaths::In(dir))) return -1;
  catalogue::StationLocks station(store, files, nullptr);
  catalogue::ItemRecord record;
  const auto t = Clock::now();
  for (int a = 0; a < actions; ++a) {
    const int32_t i = a % data.size();
    data.Fill(i, &record);
    {
      catalogue::ChangeScope change(station);
      int32_t n = 0;
      store.AddRecord(files.data(), &n, record.bytes().data());
      store::Key k1(data.TypeKey(i));
      store.AddKey(files.index(1), n, k1);
      store::Key k2(data.MakerKey(i));
      store.AddKey(files.index(2), n, k2);
    }
    store.UsedRecords(files.data());  // the form reads the count again
    store.MakeDurable();
  }
  const double seconds = Seconds(t);
  files.Close();
  return store.pending_failure() == 0 ? seconds : -1;
}

int Main(int argc, char** argv) {
  int32_t records = 100000;
  int32_t action_items = 1000000;
  int actions = 100;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    const long long v = std::atoll(argv[i + 1]);
    if (v < 1) return 2;
    if (arg == "--records") records = static_cast<int32_t>(v);
    else if (arg == "--action-items") action_items = static_cast<int32_t>(v);
    else if (arg == "--actions") actions = static_cast<int>(v);
    else return 2;
  }
  const fs::path work = fs::temp_directory_path() / ("shared_bench." + std::to_string(::getpid()));
  fs::create_directories(work / "normal");
  fs::create_directories(work / "shared");
  int code = 0;
  {
    const Catalogue data(records, 1);
    double normal[4] = {}, shared[4] = {};
    const bool ok = RunTasks(data, (work / "normal").string(), false, normal) &&
                    RunTasks(data, (work / "shared").string(), true, shared);
    std::printf("shared_bench: %d records, normal mode against shared mode\n", records);
    std::printf("%-8s %10s %10s %8s\n", "task", "normal s", "shared s", "ratio");
    const char* names[] = {"add", "find", "walk", "delete"};
    for (int k = 0; k < 4 && ok; ++k) {
      std::printf("%-8s %10.3f %10.3f %7.2fx\n", names[k], normal[k], shared[k],
                  shared[k] / normal[k]);
    }
    if (!ok) {
      std::printf("a side failed\n");
      code = 1;
    }
  }
  {
    // One catalogue of M items, made in normal mode, then copied so that
    // both modes add into the same files.
    const Catalogue data(action_items, 2);
    double t[4] = {};
    std::unique_ptr<Engine> e = MakeStoreEngine((work / "normal").string(), true, false);
    catalogue::ItemRecord record;
    bool ok = e->Open(Engine::Mode::kCreate);
    for (int32_t i = 0; ok && i < data.size(); ++i) {
      data.Fill(i, &record);
      ok = e->Add(i + 1, record, data.TypeKey(i), data.MakerKey(i));
    }
    ok = ok && e->Close();
    e.reset();
    (void)t;
    fs::copy(work / "normal", work / "shared",
             fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    const double normal = ok ? ConfirmedAdds(data, (work / "normal").string(), false, actions) : -1;
    const double shared = ok ? ConfirmedAdds(data, (work / "shared").string(), true, actions) : -1;
    if (normal < 0 || shared < 0) {
      std::printf("the confirmed adds failed\n");
      code = 1;
    } else {
      std::printf("confirmed add at %d items (%d adds, each made durable): normal %.3f ms, "
                  "shared %.3f ms a add, ratio %.2fx\n",
                  action_items, actions, 1000 * normal / actions, 1000 * shared / actions,
                  shared / normal);
    }
  }
  fs::remove_all(work);
  return code;
}

}  // namespace
}  // namespace zr::bench

int main(int argc, char** argv) { return zr::bench::Main(argc, argv); }

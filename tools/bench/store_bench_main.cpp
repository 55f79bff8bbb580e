// store_bench: times the record store against SQLite 3 and LMDB on the same
// generated catalogue, and prints one table.
//
//   store_bench [--records N] [--rounds R] [--keep DIR] [--seed S]
//               [--store-only] [--system-calls]
//
// Four tasks run one after the other on every side: bulk add of N records
// with both keys; N random exact finds by key 1, each reading its record; a
// walk of index 1 in key order reading every record; deleting 10% of the
// records at random with both keys. Each task of each side runs in a child
// process of its own (fork), which opens the side's files, does the task,
// closes the files and reports its time and its peak resident memory
// (getrusage maxrss), so that the sides' memory does not mix. Times cover
// opening and closing (commit) as well.
//
// The sides must agree: the finds, the walk and the deletions give
// checksums that are compared, and the store's three files are checked at
// the end as `zrdump --check` checks them. Exit code 0 when all is well, 1
// when a side failed or disagreed, 2 for a bad command line.
//
// Everything a task hands to the sides (the records to add with their keys,
// the keys to find, the records to delete) is computed in the child before
// its clock starts, so that the times hold only the sides' own work; the
// memory shown is the child's peak less what it held when the clock
// started. --rounds R (default 3) runs the four tasks of every side R times
// and shows the minimum and the median time of each; the ratios are of the
// medians.
//
// --keep DIR leaves the store's files (KEEPSK1.DAT, KEEPSK1.K1, KEEPSK1.K2)
// in DIR; the other sides' files are always removed. --store-only runs the
// store's side alone (for profiling it). --system-calls makes the store move
// records and pages by system calls instead of through its mapped view (the
// mapped file's pages count in the resident memory; the store's own memory
// is the figure then).
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/item_record.h"
#include "runtime/store/check.h"
#include "tools/bench/store_bench_data.h"
#include "tools/bench/store_bench_engines.h"

namespace zr::bench {
namespace {

namespace fs = std::filesystem;
using catalogue::Field;
using catalogue::ItemRecord;

enum class Task { kAdd, kFind, kWalk, kDelete };
constexpr Task kTasks[] = {Task::kAdd, Task::kFind, Task::kWalk, Task::kDelete};
constexpr const char* kTaskNames[] = {"add", "find", "walk", "delete"};
constexpr const char* kSideNames[] = {"store", "SQLite", "LMDB"};
constexpr int kSides = 3;

struct Options {
  int32_t records = 100000;
  int rounds = 3;
  uint64_t seed = 20240305;
  std::string keep;
  bool store_only = false;
  bool system_calls = false;
};

// What a child process reports through its pipe (plain bytes).
struct Outcome {
  int ok = 0;
  char error[240] = {};
  double seconds = 0;
  long peak_kb = 0;
  double user_seconds = 0;    // processor time in the program
  double system_seconds = 0;  // processor time in the kernel
  long page_faults = 0;       // minor and major
  int64_t count = 0;       // records added, found, walked or deleted
  uint64_t checksum = 0;   // must be the same on every side
};

struct Dirs {
  std::string top;
  std::string side[kSides];
};

std::unique_ptr<Engine> MakeEngine(int side, const Dirs& dirs, int32_t records,
                                   bool system_calls) {
  switch (side) {
    case 0:
      return MakeStoreEngine(dirs.side[0], !system_calls);
    case 1:
      return MakeSqliteEngine(dirs.side[1]);
    default: {
      // Room for the records, both secondaries and LMDB's own pages.
      const int64_t map = (int64_t{64} << 20) + static_cast<int64_t>(records) * 4096;
      return MakeLmdbEngine(dirs.side[2], map);
    }
  }
}

// Sums the ids walked in an order-dependent way and checks that key 1
// never goes down.
class WalkChecksum final : public WalkVisitor {
 public:
  void Visit(int32_t id, const ItemRecord& record) override {
    const uint8_t* key = record.bytes().data() + catalogue::InfoOf(Field::kTypeOfItem).offset + 1;
    if (count > 0 && std::memcmp(last_, key, kKeyChars) > 0) ++out_of_order;
    std::memcpy(last_, key, kKeyChars);
    ++count;
    checksum = Mix(checksum, static_cast<uint64_t>(id));
  }
  int64_t count = 0;
  int64_t out_of_order = 0;
  uint64_t checksum = 0;

 private:
  uint8_t last_[kKeyChars] = {};
};

// What a task hands to the engine, computed before the clock starts.
struct TaskInput {
  struct Item {
    int32_t id = 0;
    std::string_view key1, key2;
  };
  std::vector<ItemRecord> records;  // add: the records, in id order
  std::vector<Item> items;          // add and delete: ids with their keys; find: targets

  TaskInput(Task task, const Catalogue& data) {
    switch (task) {
      case Task::kAdd:
        records.resize(static_cast<size_t>(data.size()));
        items.resize(static_cast<size_t>(data.size()));
        for (int32_t i = 0; i < data.size(); ++i) {
          data.Fill(i, &records[static_cast<size_t>(i)]);
          items[static_cast<size_t>(i)] = {i + 1, data.TypeKey(i), data.MakerKey(i)};
        }
        break;
      case Task::kFind:
        items.resize(static_cast<size_t>(data.size()));
        for (int64_t k = 0; k < data.size(); ++k) {
          const int32_t i = data.FindTarget(k);
          items[static_cast<size_t>(k)] = {i + 1, data.TypeKey(i), {}};
        }
        break;
      case Task::kWalk:
        break;
      case Task::kDelete:
        items.resize(static_cast<size_t>(data.deletions()));
        for (int32_t k = 0; k < data.deletions(); ++k) {
          const int32_t i = data.DeleteTarget(k);
          items[static_cast<size_t>(k)] = {i + 1, data.TypeKey(i), data.MakerKey(i)};
        }
        break;
    }
  }
};

bool RunTask(Task task, Engine& engine, const TaskInput& input, Outcome* out) {
  const Engine::Mode mode = task == Task::kAdd      ? Engine::Mode::kCreate
                            : task == Task::kDelete ? Engine::Mode::kWrite
                                                    : Engine::Mode::kRead;
  if (!engine.Open(mode)) return false;
  ItemRecord record;
  switch (task) {
    case Task::kAdd:
      for (size_t i = 0; i < input.items.size(); ++i) {
        const TaskInput::Item& item = input.items[i];
        if (!engine.Add(item.id, input.records[i], item.key1, item.key2)) return false;
        ++out->count;
      }
      out->checksum = static_cast<uint64_t>(out->count);
      break;
    case Task::kFind: {
      const size_t at = static_cast<size_t>(catalogue::InfoOf(Field::kTypeOfItem).offset) + 1;
      int64_t wrong = 0;
      for (const TaskInput::Item& item : input.items) {
        const std::string_view key = item.key1;
        const int32_t id = engine.Find(key, &record);
        if (id == 0 || std::memcmp(record.bytes().data() + at, key.data(), key.size()) != 0) {
          ++wrong;
          continue;
        }
        ++out->count;
        out->checksum += Mix(static_cast<uint64_t>(id), record.bytes()[40]);
      }
      if (wrong > 0) {
        std::snprintf(out->error, sizeof out->error, "%lld finds went wrong",
                      static_cast<long long>(wrong));
        return false;
      }
      break;
    }
    case Task::kWalk: {
      WalkChecksum walk;
      if (!engine.Walk(walk)) return false;
      if (walk.out_of_order > 0) {
        std::snprintf(out->error, sizeof out->error, "walk out of key order %lld times",
                      static_cast<long long>(walk.out_of_order));
        return false;
      }
      out->count = walk.count;
      out->checksum = walk.checksum;
      break;
    }
    case Task::kDelete:
      for (const TaskInput::Item& item : input.items) {
        if (!engine.Delete(item.id, item.key1, item.key2)) return false;
        ++out->count;
        out->checksum += static_cast<uint64_t>(item.id);
      }
      break;
  }
  return engine.Close();
}

// Runs one task of one side in a child process.
Outcome RunChild(Task task, int side, const Dirs& dirs, const Catalogue& data,
                 bool system_calls) {
  Outcome result;
  int fds[2];
  if (::pipe(fds) != 0) {
    std::snprintf(result.error, sizeof result.error, "pipe failed");
    return result;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Outcome out;
    const TaskInput input(task, data);
    struct rusage before = {};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    {
      std::unique_ptr<Engine> engine = MakeEngine(side, dirs, data.size(), system_calls);
      out.ok = RunTask(task, *engine, input, &out) ? 1 : 0;
      if (out.ok == 0 && out.error[0] == 0) {
        std::snprintf(out.error, sizeof out.error, "%s", engine->error().c_str());
      }
    }
    out.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    out.peak_kb = usage.ru_maxrss - before.ru_maxrss;
    out.user_seconds = seconds(usage.ru_utime) - seconds(before.ru_utime);
    out.system_seconds = seconds(usage.ru_stime) - seconds(before.ru_stime);
    out.page_faults = usage.ru_minflt + usage.ru_majflt - before.ru_minflt - before.ru_majflt;
    const ssize_t written = ::write(fds[1], &out, sizeof out);
    ::_exit(written == static_cast<ssize_t>(sizeof out) ? 0 : 1);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    std::snprintf(result.error, sizeof result.error, "fork failed");
    return result;
  }
  Outcome got;
  size_t have = 0;
  auto* bytes = reinterpret_cast<char*>(&got);
  while (have < sizeof got) {
    const ssize_t n = ::read(fds[0], bytes + have, sizeof got - have);
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (have != sizeof got) {
    std::snprintf(result.error, sizeof result.error, "child ended without a report (status %d)",
                  status);
    return result;
  }
  return got;
}

// The store's files checked as zrdump --check checks them.
bool CheckStoreFiles(const std::string& dir) {
  const catalogue::CataloguePaths paths = catalogue::CataloguePaths::In(dir);
  store::CheckReport report;
  store::RecordFile data;
  std::vector<int32_t> live;
  if (store::CheckDataFile(paths.data, &data, &live, &report)) {
    for (int k = 1; k <= catalogue::kKeyCount; ++k) {
      const catalogue::KeyDef& key = catalogue::KeyOf(k);
      std::vector<store::IndexEntry> entries;
      const std::string& path = paths.index[static_cast<size_t>(k - 1)];
      if (!store::CheckIndexFile(path, key.duplicates, &entries, &report)) continue;
      store::CheckIndexAgainstData(data, live, entries, key.key_length,
                                   static_cast<size_t>(catalogue::InfoOf(key.field).offset),
                                   path, &report);
    }
  }
  if (report.clean()) {
    std::printf("store files after the run: clean (%zu live records)\n", live.size());
    return true;
  }
  std::printf("store files after the run: %zu faults\n", report.faults.size());
  for (size_t i = 0; i < report.faults.size() && i < 10; ++i) {
    std::printf("  %s\n", report.faults[i].c_str());
  }
  return false;
}

// One table cell: the value in the format, or a dash of the same width for
// a side that did not run.
template <typename T>
std::string Cell(const char* format, T value, bool shown = true) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  if (shown) return text;
  std::string dash(std::strlen(text), ' ');
  if (!dash.empty()) dash.back() = '-';
  return dash;
}

double Megabytes(long kb) { return static_cast<double>(kb) / 1024.0; }

// Disk space taken by the files of dir (LMDB's file is sparse up to its map
// size, so its length says little).
int64_t FileBytes(const fs::path& dir) {
  int64_t total = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    struct stat st = {};
    if (entry.is_regular_file(ec) && ::stat(entry.path().c_str(), &st) == 0) {
      total += static_cast<int64_t>(st.st_blocks) * 512;
    }
  }
  return total;
}

void Usage() {
  std::fprintf(stderr,
               "usage: store_bench [--records N] [--rounds R] [--keep DIR] [--seed S] "
               "[--store-only] [--system-calls]\n");
}

bool ParseArgs(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--records" && has_value) {
      char* end = nullptr;
      const long long n = std::strtoll(argv[++i], &end, 10);
      if (end == argv[i] || *end != 0 || n < 1 || n > 0x7FFFFFF0) return false;
      options->records = static_cast<int32_t>(n);
    } else if (arg == "--rounds" && has_value) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != 0 || n < 1 || n > 99) return false;
      options->rounds = static_cast<int>(n);
    } else if (arg == "--seed" && has_value) {
      char* end = nullptr;
      options->seed = std::strtoull(argv[++i], &end, 10);
      if (end == argv[i] || *end != 0) return false;
    } else if (arg == "--system-calls") {
      options->system_calls = true;
    } else if (arg == "--store-only") {
      options->store_only = true;
    } else if (arg == "--keep" && has_value) {
      options->keep = argv[++i];
      if (options->keep.empty()) return false;
    } else {
      return false;
    }
  }
  return true;
}

int Main(int argc, char** argv) {
  Options options;
  if (!ParseArgs(argc, argv, &options)) {
    Usage();
    return 2;
  }
  const char* tmp = std::getenv("TMPDIR");
  Dirs dirs;
  dirs.top = (fs::path(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") /
              ("store_bench." + std::to_string(::getpid())))
                 .string();
  std::error_code ec;
  fs::remove_all(dirs.top, ec);
  for (int s = 0; s < kSides; ++s) dirs.side[s] = dirs.top + "/" + kSideNames[s];
  if (!options.keep.empty()) dirs.side[0] = options.keep;
  for (const std::string& d : dirs.side) {
    fs::create_directories(d, ec);
    if (ec) {
      std::fprintf(stderr, "store_bench: cannot make %s: %s\n", d.c_str(), ec.message().c_str());
      return 1;
    }
  }

  const Catalogue data(options.records, options.seed);
  struct rusage self = {};
  ::getrusage(RUSAGE_SELF, &self);
  std::printf("store_bench: %d item records of %d bytes, keys of %d characters: %d types of "
              "item, %d makers (Zipf weights)\n",
              data.size(), catalogue::kRecordLength, kKeyChars, kTypeNames, kMakerNames);
  std::printf("each task of each side in its own process (the bench peaked at %.1f MB before "
              "they ran); the store %s\n\n",
              Megabytes(self.ru_maxrss),
              options.system_calls ? "by system calls" : "through its mapped view");

  // results[task][side] holds the round with the median time; times the
  // time of every round.
  Outcome results[4][kSides];
  std::vector<double> times[4][kSides];
  bool all_well = true;
  const int sides = options.store_only ? 1 : kSides;
  for (int round = 0; round < options.rounds && all_well; ++round) {
    for (Task task : kTasks) {
      const int t = static_cast<int>(task);
      for (int s = 0; s < sides; ++s) {
        const Outcome o = RunChild(task, s, dirs, data, options.system_calls);
        if (o.ok == 0) {
          std::printf("%s %s failed: %s\n", kSideNames[s], kTaskNames[t], o.error);
          all_well = false;
          results[t][s] = o;
          continue;
        }
        times[t][s].push_back(o.seconds);
        if (round == 0) {
          results[t][s] = o;
        } else if (o.count != results[t][s].count || o.checksum != results[t][s].checksum) {
          std::printf("%s %s gave another result in round %d\n", kSideNames[s], kTaskNames[t],
                      round + 1);
          all_well = false;
        }
        // Keep the outcome of the median round (its memory and processor times).
        std::vector<double> sorted = times[t][s];
        std::sort(sorted.begin(), sorted.end());
        if (o.seconds == sorted[(sorted.size() - 1) / 2]) results[t][s] = o;
      }
    }
  }
  auto min_of = [&](int t, int s) {
    return times[t][s].empty() ? 0.0 : *std::min_element(times[t][s].begin(), times[t][s].end());
  };
  auto median_of = [&](int t, int s) {
    std::vector<double> v = times[t][s];
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };

  std::printf("seconds over %d rounds: min / median; ratios of the medians; peak memory of the "
              "median round beyond the task's prepared input\n",
              options.rounds);
  std::printf("%-7s %9s | %15s %15s %15s | %8s %8s %8s | %7s %7s | %8s %8s %8s\n", "task",
              "records", "store s", "SQLite s", "LMDB s", "store us", "SQLite", "LMDB",
              "/SQLite", "/LMDB", "store MB", "SQLite", "LMDB");
  for (Task task : kTasks) {
    const int t = static_cast<int>(task);
    const Outcome* r = results[t];
    const double n = static_cast<double>(r[0].count > 0 ? r[0].count : 1);
    std::string line = Cell("%-7s", kTaskNames[t]) + Cell(" %9lld |", static_cast<long long>(r[0].count));
    for (int s = 0; s < kSides; ++s) {
      line += Cell(" %7.3f", min_of(t, s), s < sides) + Cell(" %7.3f", median_of(t, s), s < sides);
    }
    line += " |";
    for (int s = 0; s < kSides; ++s) line += Cell(" %8.3f", median_of(t, s) / n * 1e6, s < sides);
    line += " |";
    for (int s = 1; s < kSides; ++s) {
      line += Cell(" %7.2f", median_of(t, 0) / std::max(median_of(t, s), 1e-9), s < sides);
    }
    line += " |";
    for (int s = 0; s < kSides; ++s) line += Cell(" %8.1f", Megabytes(r[s].peak_kb), s < sides);
    std::printf("%s\n", line.c_str());
    for (int s = 1; s < sides; ++s) {
      if (r[s].ok != 0 && r[0].ok != 0 &&
          (r[s].count != r[0].count || r[s].checksum != r[0].checksum)) {
        std::printf("  %s and store disagree on %s (%lld vs %lld records)\n", kSideNames[s],
                    kTaskNames[t], static_cast<long long>(r[s].count),
                    static_cast<long long>(r[0].count));
        all_well = false;
      }
    }
  }
  // Where each side's time went: processor time in the program and in the
  // kernel (system calls, page faults), and the page faults.
  std::printf("\n%-7s | %-26s | %-26s | %-26s\n", "", "store: user  sys  faults",
              "SQLite: user  sys  faults", "LMDB: user  sys  faults");
  for (Task task : kTasks) {
    const int t = static_cast<int>(task);
    std::string line = Cell("%-7s", kTaskNames[t]);
    for (int s = 0; s < kSides; ++s) {
      const Outcome& o = results[t][s];
      line += " |" + Cell(" %7.3f", o.user_seconds, s < sides) +
              Cell(" %7.3f", o.system_seconds, s < sides) + Cell(" %10ld", o.page_faults, s < sides);
    }
    std::printf("%s\n", line.c_str());
  }
  std::printf("\ndisk space: store %.1f MB, SQLite %.1f MB, LMDB %.1f MB\n",
              static_cast<double>(FileBytes(dirs.side[0])) / 1048576.0,
              static_cast<double>(FileBytes(dirs.side[1])) / 1048576.0,
              static_cast<double>(FileBytes(dirs.side[2])) / 1048576.0);
  if (!CheckStoreFiles(dirs.side[0])) all_well = false;
  if (!options.keep.empty()) std::printf("store files kept in %s\n", options.keep.c_str());
  fs::remove_all(dirs.top, ec);
  return all_well ? 0 : 1;
}

}  // namespace
}  // namespace zr::bench

int main(int argc, char** argv) { return zr::bench::Main(argc, argv); }

#include "apps/catalogue/csv/csv_import.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/catalogue_lock.h"
#include "apps/catalogue/csv/csv_columns.h"
#include "apps/catalogue/csv/csv_photos.h"
#include "apps/catalogue/csv/csv_header_checks.h"
#include "apps/catalogue/csv/csv_reader.h"
#include "apps/catalogue/csv/key_sorter.h"
#include "apps/catalogue/csv/row_pipeline.h"
#include "apps/catalogue/keys.h"
#include "apps/catalogue/memo_chain.h"
#include "runtime/platform/file.h"
#include "runtime/platform/kill_point.h"
#include "runtime/platform/path.h"
#include "runtime/store/index_builder.h"
#include "runtime/store/replacement.h"

namespace zr::catalogue::csv {

namespace {

constexpr int64_t kCheckEvery = 1024;  // rows or keys between interrupt checks

std::string CodeMessage(int code) {
  return std::string(store::CodeText(code)) + " (" + std::to_string(code) + ")";
}

// The hidden copy of a catalogue file that the import works on.
std::string WorkName(std::string_view name) {
  std::string work = ".";
  work.append(name);
  work.append(".import");
  return work;
}

// Copies from to to in large blocks; the system's error number or 0. Stops
// (returning -1) when interrupted says so.
int CopyFile(const std::string& from, const std::string& to, ImportObserver& observer) {
  platform::File in;
  int code = in.OpenReadOnly(from);
  if (code != 0) return code;
  int64_t size = 0;
  code = in.Size(&size);
  if (code != 0) return code;
  platform::File out;
  code = out.Create(to);
  if (code != 0) return code;
  std::vector<char> block(4 << 20);
  for (int64_t at = 0; at < size;) {
    if (observer.Interrupted()) return -1;
    const size_t n = static_cast<size_t>(std::min<int64_t>(size - at, block.size()));
    code = in.ReadAt(at, block.data(), n);
    if (code == 0) code = out.WriteAt(at, block.data(), n);
    if (code != 0) return code;
    at += static_cast<int64_t>(n);
  }
  return out.Close();
}

// The catalogue's files and their working copies.
class WorkCopies {
 public:
  explicit WorkCopies(const std::string& dir) : dir_(dir), live_(CataloguePaths::In(dir)) {
    work_.data = CataloguePath(dir, WorkName(kDataFileName));
    for (int k = 0; k < kKeyCount; ++k) {
      work_.index[k] = CataloguePath(dir, WorkName(kIndexFileNames[k]));
      spill_[k] = CataloguePath(dir, WorkName(kIndexFileNames[k]) + ".sort");
    }
  }
  ~WorkCopies() { Discard(); }
  WorkCopies(const WorkCopies&) = delete;
  WorkCopies& operator=(const WorkCopies&) = delete;

  const CataloguePaths& work() const { return work_; }
  const std::string& spill(int k) const { return spill_[k]; }

  // Makes the copies and opens them: copies of an existing catalogue, or
  // three new files when the directory has no data file.
  bool Prepare(CatalogueFiles& files, ImportObserver& observer, std::string* error) {
    made_ = true;
    if (platform::IsRegularFile(live_.data)) {
      std::array<const std::string*, 1 + kKeyCount> from = {&live_.data, &live_.index[0],
                                                            &live_.index[1]};
      std::array<const std::string*, 1 + kKeyCount> to = {&work_.data, &work_.index[0],
                                                          &work_.index[1]};
      for (size_t i = 0; i < from.size(); ++i) {
        if (!platform::IsRegularFile(*from[i])) {
          *error = *from[i] + ": missing (the recovery program rebuilds index files)";
          return false;
        }
        const int code = CopyFile(*from[i], *to[i], observer);
        if (code == -1) return false;
        if (code != 0) {
          *error = *to[i] + ": cannot copy the catalogue: " + CodeMessage(code);
          return false;
        }
      }
      if (!files.OpenExisting(work_)) {
        *error = live_.data + ": cannot open the catalogue";
        return false;
      }
      return true;
    }
    if (!files.Create(work_)) {
      *error = dir_ + ": cannot create the catalogue's files";
      return false;
    }
    return true;
  }

  // Commits a finished copy (closed already) to disk on a thread of its
  // own, so that the disk works while the next file is built.
  void SyncInBackground(const std::string& path) {
    syncs_.push_back(std::make_unique<Sync>());
    Sync* sync = syncs_.back().get();
    sync->path = path;
    sync->thread = std::thread([sync] {
      platform::File f;
      sync->code = f.Open(sync->path);
      if (sync->code == 0) sync->code = f.Sync();
    });
  }

  // Closes the copies, waits until they are on disk and renames them into
  // place.
  bool Commit(store::Store& store, CatalogueFiles& files, ImportObserver& observer,
              std::string* error) {
    files.Close();
    if (store.pending_failure() != 0) {
      *error = "the record store failed: " + CodeMessage(store.status_code());
      return false;
    }
    for (const std::string* path : {&work_.data, &work_.index[0], &work_.index[1]}) {
      bool started = false;
      for (const auto& sync : syncs_) started = started || sync->path == *path;
      if (!started) SyncInBackground(*path);
    }
    for (const auto& sync : syncs_) {
      sync->thread.join();
      if (sync->code != 0) {
        *error = sync->path + ": cannot commit to disk: " + CodeMessage(sync->code);
        syncs_.clear();
        return false;
      }
    }
    syncs_.clear();
    if (observer.Interrupted()) return false;
    platform::KillPoint("import: copies on disk");
    // The copies replace the catalogue's files as one step, with their modes.
    store::Replacement replacement(dir_);
    replacement.Add(WorkName(kDataFileName), std::string(kDataFileName));
    for (int k = 0; k < kKeyCount; ++k) {
      replacement.Add(WorkName(kIndexFileNames[k]), std::string(kIndexFileNames[k]));
    }
    if (!replacement.Commit(error)) {
      // Once decided, the work files are the catalogue: they stay for the
      // next program to put in place.
      if (replacement.decided()) made_ = false;
      return false;
    }
    made_ = false;
    return true;
  }

  // Removes work files that an import stopped half-way left behind (never
  // through a link); their names go to removed.
  void RemoveLeftovers(std::vector<std::string>* removed, std::vector<std::string>* refused) {
    for (const std::string* path :
         {&work_.data, &work_.index[0], &work_.index[1], &spill_[0], &spill_[1]}) {
      bool gone = false;
      if (platform::RemoveLeftover(*path, &gone) != 0) {
        refused->push_back(*path);
      } else if (gone) {
        removed->push_back(*path);
      }
    }
  }

  // Removes the copies (unless they were renamed into place).
  void Discard() {
    for (const auto& sync : syncs_) {
      if (sync->thread.joinable()) sync->thread.join();
    }
    syncs_.clear();
    if (!made_) return;
    for (const std::string* path :
         {&work_.data, &work_.index[0], &work_.index[1], &spill_[0], &spill_[1]}) {
      platform::RemoveFile(*path);
    }
    made_ = false;
  }

 private:
  std::string dir_;
  CataloguePaths live_;
  CataloguePaths work_;
  std::array<std::string, kKeyCount> spill_;
  bool made_ = false;
  struct Sync {
    std::string path;
    int code = 0;
    std::thread thread;
  };
  std::vector<std::unique_ptr<Sync>> syncs_;
};

// Has the disk start writing a file that the import is still writing, now
// and then, on a thread of its own: committing the file at the end then has
// little left to wait for.
class WriteBehind {
 public:
  explicit WriteBehind(const std::string& path) {
    if (file_.OpenReadOnly(path) == 0) thread_ = std::thread([this] { Run(); });
  }
  ~WriteBehind() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  void Kick() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      kicked_ = true;
    }
    wake_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stop_ || kicked_; });
      if (stop_) return;
      kicked_ = false;
      lock.unlock();
      file_.StartWriteBack();  // only a head start: a failure shows in the commit
      lock.lock();
    }
  }

  platform::File file_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool kicked_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// Records written to the data file between two head starts of its writing
// (about 32 MB of item records).
constexpr int32_t kWriteBehindRecords = 128 * 1024;
// Keys written to an index file between two head starts (about 3 MB).
constexpr int64_t kWriteBehindKeys = 64 * 1024;

class Importer {
 public:
  Importer(store::Store& store, const std::string& data_dir, const std::string& csv_path,
           const ImportOptions& options, ImportObserver& observer)
      : store_(store),
        data_dir_(data_dir),
        csv_path_(csv_path),
        options_(options),
        observer_(observer),
        work_(data_dir),
        files_(store) {}

  // Run on the fatal path too, after the work files are gone.
  void set_on_fatal(std::function<void()> step) { on_fatal_ = std::move(step); }

  ImportSummary Run() {
    store_.RegisterFatalHook([this] {
      work_.Discard();
      if (on_fatal_) on_fatal_();
    });
    Import();
    files_.Abandon();
    work_.Discard();
    store_.RegisterFatalHook(nullptr);
    return summary_;
  }

 private:
  void Report(const std::string& line) { observer_.Report(line); }
  std::string At(int64_t line) const { return csv_path_ + ":" + std::to_string(line) + ": "; }
  bool StoreOk() {
    if (store_.pending_failure() == 0) return true;
    Report("the record store failed: " + CodeMessage(store_.status_code()));
    return false;
  }
  bool Stopped() {
    if (!observer_.Interrupted()) return false;
    summary_.interrupted = true;
    return true;
  }

  void Import() {
    if (!platform::IsDirectory(data_dir_)) {
      Report(data_dir_ +
             (platform::PathExists(data_dir_) ? ": not a directory" : ": no such directory"));
      return;
    }
    FileSource source(csv_path_);
    if (source.error() != 0) {
      Report(csv_path_ + ": cannot open: " + CodeMessage(source.error()));
      return;
    }
    std::string refusal;
    if (!CheckFileEncoding(csv_path_, &refusal)) {
      Report(At(1) + refusal);
      return;
    }
    CsvReader reader(&source);
    std::vector<std::string> row;
    switch (reader.Next(&row)) {
      case CsvReader::Status::kEnd:
        Report(csv_path_ + ": empty file (a header row names the columns)");
        return;
      case CsvReader::Status::kError:
        Report(At(reader.error_line()) + reader.error());
        return;
      case CsvReader::Status::kRecord:
        break;
    }
    ColumnMap columns;
    std::string reason;
    if (!columns.Read(row, &reason) || !CheckHeader(row, columns, &reason)) {
      Report(At(1) + reason);
      return;
    }
    for (const std::string& name : columns.unknown()) {
      Report(At(1) + name + ": unknown column, ignored");
    }

    if (!options_.dry_run) {
      // What a killed program left: a decided replacement is finished, work
      // files of a stopped import are removed.
      const store::ReplacementOutcome finished = store::FinishInterruptedReplacement(data_dir_);
      if (!finished.message.empty()) Report(finished.message);
      if (finished.kind == store::ReplacementOutcome::Kind::kFailed) return;
      std::vector<std::string> removed, refused;
      work_.RemoveLeftovers(&removed, &refused);
      for (const std::string& path : removed) {
        Report(path + ": removed, left by an import that was stopped");
      }
      if (!refused.empty()) {
        Report(refused.front() + ": in the way of the import's work files and not one of them "
               "(a link or a directory?); nothing was changed");
        return;
      }
      std::string error;
      if (!work_.Prepare(files_, observer_, &error)) {
        if (!error.empty()) Report(error);
        if (observer_.Interrupted()) summary_.interrupted = true;
        return;
      }
      for (int k = 0; k < kKeyCount; ++k) {
        sorters_[k] = std::make_unique<KeySorter>(work_.spill(k));
      }
      chains_ = std::make_unique<MemoChains>(store_, files_.data());
    }

    // The rows are read and converted on the pipeline's helper thread; this
    // thread stores them. A batch is fully handled before the next is taken.
    bool finished = false;
    {
      std::unique_ptr<WriteBehind> behind;
      if (!options_.dry_run) behind = std::make_unique<WriteBehind>(work_.work().data);
      int32_t kicked_at = 0;
      RowPipeline pipeline(reader, columns, options_.strict);
      while (!finished) {
        RowBatch* batch = pipeline.Take();
        const bool ok = StoreBatch(*batch, source.size());
        finished = batch->end || !ok;
        const bool failed = ok && batch->failed;
        if (failed) Report(At(batch->error_line) + batch->error);
        pipeline.Release(batch);
        if (!ok || failed) return;
        if (behind && files_.data().record_count() - kicked_at >= kWriteBehindRecords) {
          kicked_at = files_.data().record_count();
          behind->Kick();
        }
      }
    }
    observer_.Progress("rows", source.size(), source.size());
    if (options_.dry_run) {
      summary_.ok = true;
      return;
    }
    // The data file is complete: it goes to disk while the indexes are built.
    store_.CloseDataFile(files_.data());
    if (!StoreOk()) return;
    work_.SyncInBackground(work_.work().data);
    if (!BuildIndexes()) return;
    std::string error;
    if (!work_.Commit(store_, files_, observer_, &error)) {
      if (!error.empty()) Report(error);
      if (observer_.Interrupted()) summary_.interrupted = true;
      return;
    }
    summary_.ok = true;
  }

  // Stores the rows of a batch; false when the import must stop.
  bool StoreBatch(RowBatch& batch, int64_t file_size) {
    for (size_t i = 0; i < batch.count; ++i) {
      platform::KillPoint("import: row");
      ConvertedRow& row = batch.rows[i];
      ++summary_.rows_read;
      if (summary_.rows_read % kCheckEvery == 0) {
        if (Stopped()) return false;
        observer_.Progress("rows", batch.bytes_read, file_size);
      }
      if (!row.ok) {
        Report(At(row.line) + row.column + ": " + row.reason);
        if (!options_.skip_bad) return false;
        ++summary_.rows_skipped;
        continue;
      }
      if (!row.photos.empty() && !LinkPhotos(row)) {
        if (!options_.skip_bad) return false;
        ++summary_.rows_skipped;
        continue;
      }
      if (!options_.dry_run && !Add(row)) return false;
      ++summary_.items_added;
      summary_.lookalikes += row.lookalikes;
    }
    return true;
  }

  // The PHOTOS column: the files copied in and named in the row's memo.
  bool LinkPhotos(ConvertedRow& row) {
    std::string reason;
    if (LinkImportedPhotos(data_dir_, platform::DirectoryPart(csv_path_), row.photos, &row.memo,
                           options_.dry_run, &reason)) {
      return true;
    }
    Report(At(row.line) + std::string(kPhotosColumnName) + ": " + reason);
    return false;
  }

  bool Add(ConvertedRow& row) {
    const int32_t used = store_.UsedRecords(files_.data());
    if (used >= kMaxDataRecords - kMaxChainRecords) {
      Report(At(row.line) + "the data file is full (at most " + std::to_string(kMaxDataRecords) +
             " records)");
      return false;
    }
    row.record.set_memo_link(chains_->Write(0, row.memo));
    int32_t number = 0;
    store_.AddRecord(files_.data(), &number, row.record.bytes().data());
    if (!StoreOk()) return false;
    for (int k = 0; k < kKeyCount; ++k) {
      if (!sorters_[k]->Add(row.keys[k], number)) {
        Report(sorters_[k]->error());
        return false;
      }
    }
    return true;
  }

  // The keys an existing catalogue's index already holds join the new ones
  // in the sorter, so that the index can be written anew from all of them.
  bool TakeExistingKeys(int k) {
    store::IndexFile& index = files_.index(k + 1);
    if (index.root() == 0) return true;
    store_.ResetKeyPosition(index);
    store::Key key;
    int32_t number = 0;
    for (int64_t walked = 1;; ++walked) {
      store_.NextKey(index, &number, &key);
      if (!StoreOk()) return false;
      if (!store_.success()) return true;
      if (!sorters_[k]->Add(key.view(), number)) {
        Report(sorters_[k]->error());
        return false;
      }
      if (walked % kCheckEvery == 0 && Stopped()) return false;
    }
  }

  // Writes both index files bottom-up from their sorted keys, at once: key
  // 1 on a thread of its own, key 2 on this one (which alone asks the
  // observer whether to stop, and tells the other thread).
  bool BuildIndexes() {
    for (int k = 0; k < kKeyCount; ++k) {
      if (!TakeExistingKeys(k)) return false;
      store_.CloseIndex(files_.index(k + 1));
      if (!StoreOk()) return false;
    }
    const int64_t total = sorters_[0]->size() + sorters_[1]->size();
    std::array<Build, kKeyCount> builds;
    std::thread other([&] { BuildIndex(0, &builds[0]); });
    BuildIndex(1, &builds[1], total);
    other.join();
    if (!builds[1].failure.empty()) {
      if (!builds[1].stopped) Report(builds[1].failure);
      return false;
    }
    if (!builds[0].failure.empty()) {
      if (!builds[0].stopped) Report(builds[0].failure);
      return false;
    }
    if (stop_.load()) return false;
    for (int k = 0; k < kKeyCount; ++k) work_.SyncInBackground(work_.work().index[k]);
    observer_.Progress("keys", total, total);
    return true;
  }

  struct Build {
    std::string failure;  // empty when the index file is complete
    bool stopped = false;  // told to stop by the other thread
  };

  // Builds index file k + 1 from its sorter. With total (only on the thread
  // that may talk to the observer) it checks for an interruption and
  // reports progress as it goes.
  void BuildIndex(int k, Build* build, int64_t total = -1) {
    const bool talks = total >= 0;
    // The key's own definition (the index file is closed by now). The work
    // file is opened again without following a link planted in its place.
    const KeyDef& key = KeyOf(k + 1);
    const std::string& path = work_.work().index[k];
    const std::string name(kIndexFileNames[k]);
    platform::File file;
    int code = file.OpenNoFollow(path);
    if (code != 0) {
      build->failure = path + ": cannot open: " + CodeMessage(code);
      stop_ = true;
      return;
    }
    store::IndexBuilder builder(file, key.key_length, key.duplicates,
                                sorters_[k]->size());
    int64_t done = 0;
    store::IndexBuilder::Result result = store::IndexBuilder::Result::kOk;
    int32_t last_number = 0;
    const bool drained = sorters_[k]->Drain([&](std::string_view text, int32_t number) {
      last_number = number;
      result = builder.Add(text.substr(0, static_cast<size_t>(key.key_length)), number);
      if (result != store::IndexBuilder::Result::kOk) return false;
      keys_done_.fetch_add(1, std::memory_order_relaxed);
      if (++done % kWriteBehindKeys == 0) file.StartWriteBack();
      if (done % kCheckEvery == 0) {
        if (talks) {
          platform::KillPoint("import: keys");
          if (Stopped()) {
            stop_ = true;
            return false;
          }
          if (done % (64 * kCheckEvery) == 0) observer_.Progress("keys", keys_done_.load(), total);
        } else if (stop_.load(std::memory_order_relaxed)) {
          build->stopped = true;
          return false;
        }
      }
      return true;
    });
    if (drained && result == store::IndexBuilder::Result::kOk) result = builder.Finish();
    if (result == store::IndexBuilder::Result::kOk && drained) {
      code = file.Close();
      if (code == 0) return;
      build->failure = path + ": cannot write: " + CodeMessage(code);
    } else if (build->stopped || (talks && summary_.interrupted)) {
      build->failure = "stopped";
      build->stopped = true;
    } else if (!sorters_[k]->error().empty()) {
      build->failure = sorters_[k]->error();
    } else if (result == store::IndexBuilder::Result::kDuplicate) {
      build->failure = name + ": already holds a key for record " + std::to_string(last_number) +
                       " (the index does not match the data file; the recovery program rebuilds it)";
    } else if (result == store::IndexBuilder::Result::kWriteError) {
      build->failure = path + ": cannot write: " + CodeMessage(builder.error_code());
    } else {
      build->failure = name + ": " + std::string(store::IndexBuilder::ResultText(result));
    }
    stop_ = true;
  }

  store::Store& store_;
  const std::string& data_dir_;
  const std::string& csv_path_;
  const ImportOptions& options_;
  ImportObserver& observer_;
  ImportSummary summary_;
  WorkCopies work_;
  CatalogueFiles files_;
  std::array<std::unique_ptr<KeySorter>, kKeyCount> sorters_;
  std::unique_ptr<MemoChains> chains_;
  std::function<void()> on_fatal_;
  std::atomic<bool> stop_{false};       // an index build failed or was interrupted
  std::atomic<int64_t> keys_done_{0};  // keys written to both index files
};

}  // namespace

ImportSummary ImportCsv(store::Store& store, const std::string& data_dir,
                        const std::string& csv_path, const ImportOptions& options,
                        ImportObserver& observer) {
  // One program at a time changes the catalogue, and an import always needs
  // it to itself. A dry run only reads: it reads beside other readers.
  CatalogueLock lock("keepsake-csv");
  // (Without the directory there is nothing to lock: the import says so.)
  const auto take = [&] {
    return options.dry_run ? lock.TakeToRead(data_dir, false)
                           : lock.Take(data_dir, platform::LockMode::kExclusive);
  };
  switch (platform::IsDirectory(data_dir) ? take() : CatalogueLock::Outcome::kTaken) {
    case CatalogueLock::Outcome::kTaken:
      break;
    case CatalogueLock::Outcome::kInUse:
      observer.Report(data_dir + ": " + lock.InUseText() + " Nothing was changed.");
      return ImportSummary{};
    case CatalogueLock::Outcome::kFailed:
      observer.Report(data_dir + ": cannot take " + std::string(kLockFileName) + ": " +
                      CodeMessage(lock.error()));
      return ImportSummary{};
  }
  // The catalogue's own files are only ever replaced whole, at the end, so
  // the import leaves them closed properly whatever happened to it (also on
  // the fatal path); what the last program left half written stays so, for
  // the recovery program.
  if (lock.not_closed_properly()) lock.MarkForRecovery();
  ImportSummary summary;
  {
    Importer importer(store, data_dir, csv_path, options, observer);
    importer.set_on_fatal([&lock] { lock.Release(); });
    summary = importer.Run();
  }
  lock.Release();
  return summary;
}

}  // namespace zr::catalogue::csv

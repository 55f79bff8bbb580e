/*
 * Rebuilds index files from their data files and, for a purge, copies the live records into a new
 * data file. Run goes from tidying up and selection to Prepare, then hands one file after another
 * to ProcessFile, which makes one Pass per index and ends in Replace. Results go to work files, so
 * old files stay as they were until Replace commits. A purge fills the new data file in pass 1 and
 * reads it afterwards; otherwise Mend copies the file when needed. work_ runs parallel to table_;
 * record_ and counters_ serve the file in progress.
 */
#include "apps/salvo/recovery.h"

#include <algorithm>

#include "apps/catalogue/keys.h"
#include "apps/catalogue/memo_chain.h"
#include "apps/salvo/data_repair.h"
#include "runtime/fields/dialogs.h"
#include "runtime/platform/file.h"
#include "runtime/fields/picture.h"
#include "runtime/platform/kill_point.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/number_text.h"
#include "runtime/screen/strings.h"
#include "runtime/store/file_format.h"
#include "runtime/store/replacement.h"

namespace zr::salvo {

namespace {

namespace key = screen::key;

constexpr uint8_t kBoxColour = 0x4F;
constexpr char kBarEmpty = static_cast<char>(176);
constexpr char kBarFull = static_cast<char>(219);

bool LayoutHasMemo() {
  return std::any_of(catalogue::kFieldTable.begin(), catalogue::kFieldTable.end(),
                     [](const catalogue::FieldInfo& f) { return f.type == 'M'; });
}

}  // namespace

Recovery::Recovery(const RecoveryLayers& layers, FileTable table, std::string_view data_path)
    : layers_(layers),
      table_(std::move(table)),
      data_path_(NormaliseDataPath(data_path)),
      main_(layers.context) {
  // An index with key length 0 is absent.
  for (DataFileEntry& entry : table_) {
    // Dropping them here closes the gaps, so position q in indexes is also the position in
    // new_index and, plus one, the number of the work file.
    std::erase_if(entry.indexes, [](const IndexEntry& i) { return i.key_length <= 0; });
  }
  work_.resize(table_.size());
}

Recovery::~Recovery() {
  // Whatever is still open is dropped without writing: the old data files
  // were only read, and unfinished work files are worth nothing.
  for (Work& w : work_) {
    w.new_index.clear();
    w.new_data.reset();
    w.old_data.reset();
  }
}

void Recovery::ClearScreen() {
  layers_.context.screen.ScrClearBackground();
  layers_.context.screen.ScrRedraw();
}

// Centres the box: width 47 on 80 columns gives (80 - 47) / 2 + 1 = 17, and a box wider than the
// screen starts at column 1. The handle may be empty, which callers test before writing.
screen::WindowHandle Recovery::TextWindow(int width, int row, int height) {
  screen::Screen& screen = layers_.context.screen;
  const int column = std::max(1, (screen.columns() - width) / 2 + 1);
  return screen.WinMake({.column = column,
                         .row = row,
                         .width = width,
                         .height = height,
                         .fill_attribute = kBoxColour,
                         .border_attribute = kBoxColour,
                         .shadow_attribute = fields::kBoxShadow,
                         .border = screen::kSingleFrame,
                         .title_position = 1});
}

bool Recovery::TidyUp() {
  // A replacement that a program killed in the middle had decided is
  // finished first: the files are then all new or all old.
  const store::ReplacementOutcome finished = store::FinishInterruptedReplacement(data_path_);
  if (finished.kind == store::ReplacementOutcome::Kind::kFailed) {
    ShowError(finished.message);
    return false;
  }
  if (finished.kind == store::ReplacementOutcome::Kind::kFinished) {
    notices_.push_back(finished.message);
    ShowWarning(kReplacementFinishedText);
  }
  // Work files that a recovery run stopped half-way left behind.
  int removed = 0;
  std::string refused;
  for (size_t f = 0; f < table_.size(); ++f) {
    // Number 0 is the work data file and 1 onwards are the index files, hence the <=. Replace uses
    // the same names, so this sweep must follow the finished replacement above, or it could delete
    // files still to be moved into place.
    for (size_t q = 0; q <= table_[f].indexes.size(); ++q) {
      const std::string name = WorkFileName(static_cast<int>(f), static_cast<int>(q));
      bool gone = false;
      if (platform::RemoveLeftover(PathOf(name), &gone) != 0) {
        refused += (refused.empty() ? "" : ", ") + name;
      } else if (gone) {
        ++removed;
      }
    }
  }
  if (removed > 0) {
    const std::string text = "Removed " + std::to_string(removed) +
                             " Work File(s) Left By An Earlier Run";
    notices_.push_back(text);
    ShowWarning(text);
  }
  if (!refused.empty()) {
    notices_.push_back(refused + ": not a work file of this program; left alone");
  }
  return true;
}

void Recovery::ShowWarning(std::string_view text) {
  layers_.context.keyboard.Beep(1);
  fields::MessageBox(layers_.context, "Warning !!", text, 4);
}

void Recovery::ShowError(std::string_view text) {
  layers_.context.keyboard.Beep(1);
  fields::MessageBox(layers_.context, "ERROR", text, 4);
}

// Returns 0 for a full run and also when the user leaves at the selection or aborts; failures
// return kFailedExitCode. Once processing has begun, both ways out restore the screen saver's
// delay.
int Recovery::Run() {
  screen::Screen& screen = layers_.context.screen;
  if (!main_.Open()) return kFailedExitCode;
  if (!TidyUp()) {
    main_.Close();
    ClearScreen();
    return kFailedExitCode;
  }
  if (!preselected_ && !main_.Select(&table_, &purge_answer_)) {
    main_.Close();
    ClearScreen();
    return 0;
  }
  if (!Prepare()) {
    layers_.context.keyboard.Beep(1);
    fields::MessageBox(layers_.context, catalogue::kCannotOpenTitle, catalogue::kCannotOpenText, 4);
    main_.Close();
    ClearScreen();
    return kFailedExitCode;
  }

  const int16_t saved_delay = layers_.saver.delay();
  layers_.saver.set_delay(0);
  main_.BeginProcessing();
  int row = 1;
  bool first = true;
  Outcome outcome = Outcome::kDone;
  for (size_t f = 0; f < work_.size() && outcome == Outcome::kDone; ++f) {
    if (!work_[f].old_data) continue;
    if (first) has_memo_ = LayoutHasMemo();
    first = false;
    outcome = ProcessFile(f, ++row);
  }
  if (outcome != Outcome::kDone) {
    // Nothing after a failure says the process completed.
    for (Work& w : work_) {
      w.old_data.reset();
      w.new_index.clear();
    }
    // An abort has already removed its work files, and a failed replacement keeps them, as its
    // message tells the user.
    if (outcome == Outcome::kStopped) RemoveWorkFiles(0);
    layers_.saver.set_delay(saved_delay);
    main_.Close();
    ClearScreen();
    return outcome == Outcome::kAborted ? 0 : kFailedExitCode;
  }
  // Files not reached (processing stopped) keep their old files; their work
  // index files are left complete but empty in the data path.
  for (Work& w : work_) {
    w.old_data.reset();
    for (auto& index : w.new_index) {
      if (index) layers_.store.CloseIndex(*index);
    }
    w.new_index.clear();
  }
  // The early returns above skip this, so the caller clears the catalogue's recovery mark only
  // after a run that got here.
  completed_ = outcome == Outcome::kDone;
  main_.ClearRow(23);
  layers_.context.keyboard.Beep(2);
  screen.HintShow(nullptr, kCompletedText);
  layers_.saver.set_delay(saved_delay);
  layers_.context.keyboard.KbdRead();
  screen.HintShow(nullptr, "");
  main_.Close();
  ClearScreen();
  return 0;
}

// Opens the selected data files and creates their work index files. A file that does not open is
// deselected and left out without stopping the others; the result is true when at least one
// opened.
bool Recovery::Prepare() {
  screen::Screen& screen = layers_.context.screen;
  store::Store& store = layers_.store;
  screen::WindowHandle box =
      catalogue::ShowNoticeBox(screen, 21, 12, 37, catalogue::kInitializingText, 8);
  bool any = false;
  for (size_t f = 0; f < table_.size(); ++f) {
    DataFileEntry& entry = table_[f];
    if (!entry.selected) continue;
    Work& w = work_[f];
    w.old_data = std::make_unique<store::DataFile>();
    store.OpenDataFile(*w.old_data, PathOf(entry.name), entry.record_length);
    if (!store.success()) {
      w.old_data.reset();
      entry.selected = false;
      continue;
    }
    any = true;
    for (size_t q = 0; q < entry.indexes.size(); ++q) {
      const IndexEntry& index = entry.indexes[q];
      auto file = std::make_unique<store::IndexFile>();
      store.CreateIndex(*file, PathOf(WorkFileName(static_cast<int>(f), static_cast<int>(q) + 1)),
                        index.key_length, index.duplicates);
      w.new_index.push_back(std::move(file));
    }
  }
  box.reset();
  return any;
}

// Takes one data file from its passes to the replacement. Files earlier in the run are already
// replaced by now, so a failure or abort here leaves them as they are.
Recovery::Outcome Recovery::ProcessFile(size_t f, int row) {
  store::Store& store = layers_.store;
  const DataFileEntry& entry = table_[f];
  Work& w = work_[f];
  main_.Write(1, 23, screen::StrCentre(kAbortHint, kMainWidth));
  main_.Write(1, row, entry.name);
  if (purge()) {
    const std::string work_name = WorkFileName(static_cast<int>(f), 0);
    w.new_data = std::make_unique<store::DataFile>();
    store.CreateDataFile(*w.new_data, PathOf(work_name), entry.record_length);
    if (!store.success()) {
      w.new_data.reset();
      layers_.context.keyboard.Beep(1);
      fields::MessageBox(layers_.context, "ERROR", std::string(kCannotCreateText) + work_name, 4);
      failure_ = std::string(kCannotCreateText) + work_name;
      return Outcome::kStopped;
    }
  }
  counters_ = FileCounters{};
  // FileLength also counts record 0, which Pass does not read: a length of 101 means records 1 to
  // 100.
  counters_.records_in_file = store.FileLength(*w.old_data) - 1;
  counters_.old_records = counters_.records_in_file;
  // Without index files a purge still needs its copying pass.
  const int passes = std::max<int>(1, static_cast<int>(entry.indexes.size()));
  for (int pass = 1; pass <= passes; ++pass) {
    if (!Pass(f, pass, row)) {
      Abort(f);
      return Outcome::kAborted;
    }
  }
  if (purge()) {
    ShowSummary(row);
  } else if (!Mend(f, row)) {
    return Outcome::kStopped;
  }
  w.old_data.reset();
  std::string failed;
  if (!Replace(f, &failed)) {
    failure_ = failed;
    ShowError(failed);
    return Outcome::kRenameFailed;
  }
  return Outcome::kDone;
}

// Reads the records in order and enters the live ones in the index of this pass; pass 1 of a purge
// copies them as well. False means only that the user aborted.
bool Recovery::Pass(size_t f, int pass, int row) {
  store::Store& store = layers_.store;
  Work& w = work_[f];
  const DataFileEntry& entry = table_[f];
  const size_t q = static_cast<size_t>(pass - 1);
  store::IndexFile* index = q < w.new_index.size() ? w.new_index[q].get() : nullptr;
  const int key_number = q < entry.indexes.size() ? entry.indexes[q].key_number : 1;
  const bool copying = pass == 1 && purge();
  // Later passes read the copy, so the loop bound and the bar follow its length, which pass 1 has
  // settled.
  if (pass == 2 && purge()) counters_.records_in_file = store.FileLength(*w.new_data) - 1;
  store::DataFile& source = pass >= 2 && purge() ? *w.new_data : *w.old_data;
  const int32_t records = counters_.records_in_file;
  // No fill equals -1, so the next call draws the bar whatever was shown before.
  shown_bar_ = -1;
  ShowBar(row, 0);
  for (int32_t r = 1; r <= records; ++r) {
    // Rounds to the nearest cell, in 64 bits so that the product cannot overflow: with 40 cells
    // and 3 records, record 1 gives (80 + 3) / 6 = 13 and record 2 gives (160 + 3) / 6 = 27.
    ShowBar(row, static_cast<int>((static_cast<int64_t>(r) * kBarLength * 2 + records) /
                                  (2 * static_cast<int64_t>(records))));
    store.GetRecord(source, r, record_.bytes().data());
    const int32_t status = record_.status_word();
    // Counted in pass 1 only, or each further index would add the same records again.
    if (pass == 1 && status == catalogue::kMemoMarker) ++counters_.memo_records;
    // Status 0 marks a live record; deleted records and memo records are passed over, a purge
    // copying memo records along with their owner.
    if (status == 0) {
      int32_t number = r;
      if (copying) {
        MendLengthBytes(&record_);
        // The chains go first: this rewrites the links in record_ to numbers in the new file, and
        // the record must be stored with those.
        if (has_memo_) CopyMemoChains(w);
        // AddRecord sets number to the place in the new file, and the index must use that one:
        // after a deleted record 2, old record 3 may become 2.
        store.AddRecord(*w.new_data, &number, record_.bytes().data());
        ++counters_.copied;
      }
      if (index != nullptr) {
        store::Key key(catalogue::BuildKey(record_, key_number));
        store.AddKey(*index, number, key);
        // A refused key is taken as a duplicate only when no store failure is pending; a real
        // failure must not lead to a question about duplicates.
        if (!store.success() && store.pending_failure() == 0) {
          HandleDuplicate(f, pass, number, key);
        }
      }
    }
    platform::KillPoint("recovery: record");
    // Asked between records, so the question never comes between storing a record and entering its
    // key.
    if (Interrupted()) return false;
    ShowCount(row, r);
  }
  ShowCount(row, records - counters_.memo_records);
  return true;
}

// Copies each memo chain of record_ into the new file and points the record at the copy. A chain
// 7, 9, 12 gets new records a, b, c: 7 is stored in a with next b, 9 in b with next c, and 12 in c
// with next 0. An empty chain sets the link to 0.
void Recovery::CopyMemoChains(Work& w) {
  store::Store& store = layers_.store;
  std::array<uint8_t, catalogue::kRecordLength> memo{};
  for (const catalogue::FieldInfo& field : catalogue::kFieldTable) {
    if (field.type != 'M') continue;
    uint8_t* link_bytes = record_.bytes().data() + field.offset;
    bool cut = false;
    const std::vector<int32_t> chain =
        FollowMemoChain(store, *w.old_data, store::LoadI32(link_bytes), nullptr, &cut);
    int32_t first = 0;
    // Only reserves a record number; the bytes written here are replaced by the memo's own in the
    // loop.
    if (!chain.empty()) store.AddRecord(*w.new_data, &first, record_.bytes().data());
    int32_t current = first;
    for (size_t i = 0; i < chain.size(); ++i) {
      store.GetRecord(*w.old_data, chain[i], memo.data());
      store::StoreI32(memo.data(), catalogue::kMemoMarker);  // a damaged status word mended
      int32_t next = 0;
      // The following record is reserved before the current one is written, because the current
      // one has to hold its number.
      if (i + 1 < chain.size()) store.AddRecord(*w.new_data, &next, record_.bytes().data());
      store::StoreI32(memo.data() + catalogue::kMemoNextOffset, next);
      store.PutRecord(*w.new_data, current, memo.data());
      current = next;
    }
    store::StoreI32(link_bytes, first);
  }
}

// Tells the user of a key that the index refused. Only a purge offers a choice; otherwise a key
// press goes on, and the record stays in the data file without an entry in this index.
void Recovery::HandleDuplicate(size_t f, int pass, int32_t number, const store::Key& key) {
  screen::Screen& screen = layers_.context.screen;
  layers_.context.keyboard.Beep(1);
  screen::WindowHandle held = TextWindow(47, 8, 3);
  screen::Window* window = held.get();
  if (window != nullptr) {
    screen.WinWrite(std::string(kDuplicateText) + screen::IntToStr(pass, 2), kBoxColour, 1, 1,
                    window);
    screen.WinWrite(fields::LiteralText(std::string(kKeyValueText) + std::string(key.view().substr(0, 35))),
                    kBoxColour, 1, 3, window);
    screen.WinSetOpen(window, true);
  }
  if (purge()) {
    ResolveDuplicate(f, pass, number, key);
  } else {
    fields::MessageBox(layers_.context, "", kAnyKeyText, 4);
  }
  held.reset();
}

// Shows the refused record beside the one that holds the key and carries out the choice. Both are
// in the new data file by now, so rejecting either means deleting it there.
void Recovery::ResolveDuplicate(size_t f, int pass, int32_t number, const store::Key& key) {
  store::Store& store = layers_.store;
  Work& w = work_[f];
  store::IndexFile& index = *w.new_index[static_cast<size_t>(pass - 1)];
  store::Key search = key;
  int32_t existing = 0;
  store.FindKey(index, &existing, search);
  if (!store.success()) return;
  catalogue::ItemRecord other;
  store.GetRecord(*w.new_data, existing, other.bytes().data());
  const DuplicateChoice choice = ChooseDuplicate(layers_.context, key.view(), record_, other);
  switch (choice) {
    case DuplicateChoice::kKeepNew: {
      // The old entry must go before the key can be added for the new record.
      DeleteDuplicate(f, existing);
      store::Key again = key;
      store.AddKey(index, number, again);
      if (!store.success() && store.pending_failure() == 0) {
        screen::Screen& screen = layers_.context.screen;
        layers_.context.keyboard.Beep(1);
        screen::WindowHandle held = TextWindow(47, 12, 3);
        screen::Window* window = held.get();
        if (window != nullptr) {
          screen.WinWrite(std::string(kDuplicateText) + screen::IntToStr(pass, 2), kBoxColour, 1,
                          1, window);
          screen.WinWrite(
              fields::LiteralText(std::string(kKeyValueText) + std::string(key.view().substr(0, 35))),
              kBoxColour, 1, 2, window);
          screen.WinWrite(kAnyKeyText, kBoxColour, 1, 3, window);
          screen.WinSetOpen(window, true);
        }
        layers_.context.keyboard.KbdRead();
        held.reset();
      }
      break;
    }
    case DuplicateChoice::kKeepExisting:
      DeleteDuplicate(f, number);
      break;
    case DuplicateChoice::kNeither:
      DeleteDuplicate(f, existing);
      DeleteDuplicate(f, number);
      break;
    // Both records stay, but the refused one has no entry in this index.
    case DuplicateChoice::kBoth:
      break;
  }
}

// Removes a record from the new data file, with its memo chains and its entries in the work
// indexes, those of earlier passes included. The record is read first, because its memo links and
// keys come from those bytes.
void Recovery::DeleteDuplicate(size_t f, int32_t number) {
  store::Store& store = layers_.store;
  Work& w = work_[f];
  --counters_.copied;
  ++counters_.duplicates_deleted;
  catalogue::ItemRecord gone;
  store.GetRecord(*w.new_data, number, gone.bytes().data());
  if (has_memo_) catalogue::MemoChains(store, *w.new_data).DeleteAll(gone);
  store.DeleteRecord(*w.new_data, number);
  const DataFileEntry& entry = table_[f];
  for (size_t q = 0; q < w.new_index.size() && q < entry.indexes.size(); ++q) {
    store::IndexFile& index = *w.new_index[q];
    store::Key key(catalogue::BuildKey(gone, entry.indexes[q].key_number));
    if (!index.duplicates()) {
      // Without duplicates the key alone names the entry, which may be the
      // other record's: only an entry of this record is removed.
      store::Key search = key;
      int32_t found = 0;
      store.FindKey(index, &found, search);
      // If record 4 holds the key and the refused record 9 is deleted, FindKey gives 4, and the
      // entry stays.
      if (!store.success() || found != number) continue;
    }
    int32_t n = number;
    store.DeleteKey(index, &n, key);
  }
}

// Returns at once when no key waits. Otherwise that key is only the signal: it is read and
// dropped, and the loop waits for Esc to abort or F10 to go on.
bool Recovery::Interrupted() {
  screen::Keyboard& keyboard = layers_.context.keyboard;
  screen::Screen& screen = layers_.context.screen;
  if (!keyboard.KbdPeek()) return false;
  keyboard.Beep(2);
  keyboard.KbdRead();
  screen::WindowHandle held = TextWindow(68, 5, 3);
  screen::Window* window = held.get();
  if (window != nullptr) {
    screen.WinWrite(screen::StrCentre(kContinueOrAbortText, 68), kBoxColour, 1, 1, window);
    screen.WinWrite(screen::StrCentre(kOnlyCompletedText, 68), kBoxColour, 1, 3, window);
    screen.WinSetOpen(window, true);
  }
  bool abort = false;
  for (;;) {
    const uint8_t k = keyboard.KbdRead();
    const bool extended = keyboard.extended() != 0;
    if (!extended && k == key::kEsc) {
      abort = true;
      break;
    }
    if (extended && k == key::kF10) break;
  }
  held.reset();
  return abort;
}

// Drops file f and those after it; files before f have been replaced and are kept. Later files
// have only the work indexes from Prepare. Each handle is released before its file is removed.
void Recovery::Abort(size_t f) {
  for (size_t g = f; g < work_.size(); ++g) {
    Work& w = work_[g];
    if (!w.old_data) continue;
    w.old_data.reset();
    if (w.new_data) {
      w.new_data.reset();
      platform::RemoveFile(PathOf(WorkFileName(static_cast<int>(g), 0)));
    }
    for (size_t q = 0; q < w.new_index.size(); ++q) {
      w.new_index[q].reset();
      platform::RemoveFile(PathOf(WorkFileName(static_cast<int>(g), static_cast<int>(q) + 1)));
    }
    w.new_index.clear();
  }
  fields::MessageBox(layers_.context, "", catalogue::kClosingText, 4);
}

// Runs only without a purge. The work indexes already hold the old file's record numbers, so they
// fit the mended copy only if each record keeps its number there. With nothing to mend, new_data
// stays empty, and Replace leaves the data file alone.
bool Recovery::Mend(size_t f, int row) {
  store::Store& store = layers_.store;
  Work& w = work_[f];
  const DataFileEntry& entry = table_[f];
  DataRepair repair(store, *w.old_data);
  repair.Scan([](int32_t) { platform::KillPoint("recovery: scan"); });
  if (store.pending_failure() != 0 || !repair.needed()) return store.pending_failure() == 0;
  const std::string work_name = WorkFileName(static_cast<int>(f), 0);
  w.new_data = std::make_unique<store::DataFile>();
  store.CreateDataFile(*w.new_data, PathOf(work_name), entry.record_length);
  if (!store.success()) {
    w.new_data.reset();
    failure_ = std::string(kCannotCreateText) + work_name;
    ShowError(failure_);
    return false;
  }
  repair.WriteCopy(*w.new_data, [](int32_t) { platform::KillPoint("recovery: mend"); });
  main_.Write(24, row, screen::StrPad(repair.Summary(), kBarLength, true));
  return store.pending_failure() == 0;
}

void Recovery::RemoveWorkFiles(size_t from) {
  for (size_t g = from; g < table_.size(); ++g) {
    for (size_t q = 0; q <= table_[g].indexes.size(); ++q) {
      bool gone = false;
      platform::RemoveLeftover(PathOf(WorkFileName(static_cast<int>(g), static_cast<int>(q))),
                               &gone);
    }
  }
}

bool Recovery::Replace(size_t f, std::string* failed) {
  store::Store& store = layers_.store;
  Work& w = work_[f];
  const DataFileEntry& entry = table_[f];
  // The data file and its index files are replaced as one step.
  store::Replacement replacement(data_path_);
  if (w.new_data) {
    store.CloseDataFile(*w.new_data);
    w.new_data.reset();
    replacement.Add(WorkFileName(static_cast<int>(f), 0), entry.name);
  }
  for (size_t q = 0; q < w.new_index.size(); ++q) {
    store.CloseIndex(*w.new_index[q]);
    replacement.Add(WorkFileName(static_cast<int>(f), static_cast<int>(q) + 1),
                    entry.indexes[q].name);
  }
  w.new_index.clear();
  // Tested after closing, so that a failure met while closing also keeps incomplete work files
  // from replacing the old ones.
  if (store.pending_failure() != 0) {
    *failed = "Cannot Close The Work Files Of " + entry.name;
    return false;
  }
  std::string error;
  if (!replacement.Commit(&error)) {
    *failed = "Cannot Replace " + entry.name + " - Work Files Kept In The Data Path";
    notices_.push_back(error);
    return false;
  }
  return true;
}

// Draws only when the number of full cells changes, so records that fall in the same cell cost no
// screen output.
void Recovery::ShowBar(int row, int filled) {
  filled = std::clamp(filled, 0, kBarLength);
  if (filled == shown_bar_) return;
  shown_bar_ = filled;
  std::string bar(static_cast<size_t>(filled), kBarFull);
  bar.append(static_cast<size_t>(kBarLength - filled), kBarEmpty);
  main_.Write(24, row, bar);
}

std::string ProcessedText(int32_t n) {
  // Six places, more for larger counts: never into the bar at column 24.
  return screen::StrPad(screen::IntToStr(n, 6), 10, true);
}

// The fields take 15, 14 and 26 places, 55 together, which keeps the rows in line for up to seven
// digits copied and six in the other two counts. A text longer than the bar gives up the padding
// and, if still too long, some blanks and the last word.
std::string SummaryText(const FileCounters& counters) {
  const auto number = [](int32_t n) { return screen::StrNoSpaces(screen::IntToStr(n, 0)); };
  std::string text = screen::StrPad("Copied " + number(counters.copied) + ",", 15, true);
  text += screen::StrPad("Purged " + number(counters.purged()) + ",", 14, true);
  text += screen::StrPad("Deleted " + number(counters.duplicates_deleted) + " duplicates.", 26,
                         true);
  if (text.size() > static_cast<size_t>(kBarLength)) {
    // Large counts: the parts close up rather than run off the window.
    text = "Copied " + number(counters.copied) + ", Purged " + number(counters.purged()) +
           ", Deleted " + number(counters.duplicates_deleted) + " duplicates.";
    if (text.size() > static_cast<size_t>(kBarLength)) {
      text = "Copied " + number(counters.copied) + ",Purged " + number(counters.purged()) +
             ",Deleted " + number(counters.duplicates_deleted);
    }
  }
  return screen::StrPad(text, kBarLength, true);
}

void Recovery::ShowCount(int row, int32_t n) { main_.Write(14, row, ProcessedText(n)); }

void Recovery::ShowSummary(int row) { main_.Write(24, row, SummaryText(counters_)); }

}  // namespace zr::salvo

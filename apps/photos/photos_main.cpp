// keepsake-photos: links photo files to an item of the catalogue.
//
//   keepsake-photos add DATADIR --find WORDS FILE...
//   keepsake-photos list DATADIR --find WORDS
//
// WORDS (one argument; several words separated by spaces) must find exactly
// one item: every word in one of its fields or its memo, letter case
// ignored. add copies each FILE into DATADIR/PHOTOS under a short unique
// name and adds a line "Photo: NAME" to the item's memo; list prints the
// item's photos, one path a line.
//
// Exit codes: 0 done, 1 failed (nothing changed: no copy is left in PHOTOS,
// the memo as it was), 2 wrong arguments.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "apps/collection/word_search.h"
#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/catalogue_lock.h"
#include "apps/catalogue/lock_refusal.h"
#include "apps/catalogue/csv/cli.h"
#include "apps/catalogue/csv/csv_text.h"
#include "apps/catalogue/field_values.h"
#include "apps/catalogue/memo_chain.h"
#include "apps/photos/photo_links.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/cp437.h"
#include "runtime/platform/exit_steps.h"
#include "runtime/platform/file.h"
#include "runtime/platform/path.h"
#include "runtime/platform/signals.h"
#include "runtime/platform/standard_options.h"
#include "runtime/store/store.h"

namespace {

using namespace zr;

constexpr platform::ProgramUsage kUsage{
    "keepsake-photos",
    "usage: keepsake-photos add DATADIR --find WORDS FILE...\n"
    "       keepsake-photos list DATADIR --find WORDS\n"
    "Links photos to the one item that WORDS find (every word in one of its\n"
    "fields or its memo, letter case ignored; several words in one argument,\n"
    "separated by spaces). add copies each FILE into DATADIR/PHOTOS under a\n"
    "short unique name and names it in the item's memo (\"Photo: NAME\");\n"
    "list prints the item's photos. Nothing changes when WORDS find no item\n"
    "or several.\n"};

int Fail(const std::string& message) {
  std::fprintf(stderr, "keepsake-photos: %s\n", message.c_str());
  return 1;
}

std::string Utf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) platform::AppendCp437AsUtf8(static_cast<uint8_t>(c), &out);
  return out;
}

std::string Describe(const catalogue::ItemRecord& r) {
  return Utf8(catalogue::PlainFieldValue(r, catalogue::Field::kTypeOfItem)) + " / " +
         Utf8(catalogue::PlainFieldValue(r, catalogue::Field::kDescription));
}

}  // namespace

namespace {

int Run(std::vector<std::string> args) {
  if (auto code = kUsage.Answer(args, std::cout)) {
    return *code;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") {
      args.erase(args.begin() + static_cast<long>(i));
      break;
    }
    if (platform::IsLongOption(args[i]) && !(i == 2 && args[i] == "--find")) {
      return kUsage.Error("unknown option " + args[i]);
    }
  }
  if (args.size() < 4) return kUsage.Error("wrong arguments");
  const std::string command = args[0];
  const std::string dir = args[1];
  if (command != "add" && command != "list") return kUsage.Error("unknown command " + command);
  if (args[2] != "--find") return kUsage.Error("--find WORDS must follow DATADIR");
  const std::vector<std::string> files(args.begin() + 4, args.end());
  if (command == "add" && files.empty()) return kUsage.Error("add needs at least one FILE");
  if (command == "list" && !files.empty()) return kUsage.Error("list takes no FILE");
  // The words as the catalogue holds its texts (code page 437), matched as
  // the word search does: letter case and accents ignored.
  std::string words;
  std::string reason;
  if (!catalogue::csv::Cp437Encoder().Encode(args[3], &words, &reason)) {
    return Fail("\"" + args[3] + "\": " + reason);
  }
  const collection::WordQuery query(words);
  if (query.empty()) return kUsage.Error("WORDS is empty");

  const catalogue::CataloguePaths paths = catalogue::CataloguePaths::In(dir);
  if (!platform::IsRegularFile(paths.data)) {
    return Fail(dir + ": no catalogue here (" + std::string(catalogue::kDataFileName) +
                " not found)");
  }
  platform::SignalWatch signals(0);
  platform::ExitSteps exit_steps;
  platform::SystemClock clock;
  catalogue::csv::CommandLineFailureUi ui(exit_steps);
  store::Store store(clock, ui);
  // list only reads (beside other readers); add changes an item's memo and
  // has the catalogue to itself.
  const bool adding = command == "add";
  catalogue::CatalogueLock lock("keepsake-photos");
  if (adding) {
    const catalogue::CatalogueLock::Outcome taken = lock.Take(dir, platform::LockMode::kExclusive);
    if (taken == catalogue::CatalogueLock::Outcome::kInUse) {
      return Fail(dir + ": " + lock.InUseText() + " Try again when it has ended; nothing changed");
    }
    if (taken == catalogue::CatalogueLock::Outcome::kFailed) {
      return Fail(dir + ": cannot take " + std::string(catalogue::kLockFileName));
    }
  } else {
    // A catalogue not closed properly may miss items in its index files:
    // nothing is listed from it.
    const std::string refusal = catalogue::TakeToReadOrRefuse(lock, dir, false);
    if (!refusal.empty()) return Fail(refusal);
  }
  // The clean end unless the files may not have been written whole: the
  // lock file then stays to tell the next program.
  struct LockEnd {
    catalogue::CatalogueLock& lock;
    bool clean = true;
    ~LockEnd() { clean ? lock.Release() : lock.Abandon(); }
  } lock_end{lock};
  if (adding && lock.not_closed_properly()) {
    lock_end.clean = false;
    return Fail(dir + ": " + std::string(catalogue::kNeedsRecoveryText));
  }
  catalogue::CatalogueFiles catalogue(store);
  if (!catalogue.OpenExisting(paths)) return Fail(dir + ": cannot open the catalogue's three files");
  std::vector<int32_t> found;
  collection::SearchItems(store, catalogue.data(), query,
                          [&found](int32_t number, const catalogue::ItemRecord&) {
                            found.push_back(number);
                            return found.size() < 10;
                          });
  if (found.size() != 1) {
    if (found.empty()) {
      catalogue.Abandon();
      return Fail("\"" + args[3] + "\" finds no item; nothing changed");
    }
    std::string message = "\"" + args[3] + "\" finds " +
                          (found.size() >= 10 ? std::string("10 or more") :
                                                std::to_string(found.size())) +
                          " items; give words that find one. Nothing changed. Found:";
    catalogue::ItemRecord r;
    for (int32_t n : found) {
      store.GetRecord(catalogue.data(), n, r.bytes().data());
      message += "\n  " + Describe(r);
    }
    catalogue.Abandon();
    return Fail(message);
  }
  catalogue::ItemRecord record;
  store.GetRecord(catalogue.data(), found[0], record.bytes().data());
  catalogue::MemoChains chains(store, catalogue.data());
  catalogue::MemoText memo;
  chains.Read(record.memo_link(), &memo);
  if (command == "list") {
    for (const std::string& name : photos::PhotoNames(memo)) {
      std::printf("%s\n", photos::PhotoPath(dir, name).c_str());
    }
    catalogue.Abandon();
    return 0;
  }
  // Every copy is on the disk before the memo names it; when one file
  // fails, the copies made for the others go again, so that nothing of the
  // change is left.
  std::vector<std::string> names;
  std::vector<std::string> made;
  for (const std::string& file : files) {
    std::string name;
    bool copied = false;
    if (!photos::LinkPhoto(dir, file, &memo, &name, &reason, &copied)) {
      catalogue.Abandon();
      for (const std::string& m : made) {
        bool removed = false;
        platform::RemoveLeftover(photos::PhotoPath(dir, m), &removed);
      }
      if (!made.empty()) platform::SyncDirectory(photos::PhotosFolder(dir));
      return Fail(reason + "; the item's memo is unchanged");
    }
    if (copied) made.push_back(name);
    names.push_back(name);
  }
  record.set_memo_link(chains.Write(record.memo_link(), memo));
  store.PutRecord(catalogue.data(), found[0], record.bytes().data());
  catalogue.Close();
  if (store.pending_failure() != 0) {
    lock_end.clean = false;
    return Fail("the record store failed");
  }
  for (size_t i = 0; i < files.size(); ++i) {
    std::fprintf(stderr, "keepsake-photos: %s -> %s (%s)\n", files[i].c_str(),
                 photos::PhotoPath(dir, names[i]).c_str(), Describe(record).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zr::platform::IgnoreFileSizeSignal();
  return platform::FinishStandardOutput("keepsake-photos", Run({argv + 1, argv + argc}));
}

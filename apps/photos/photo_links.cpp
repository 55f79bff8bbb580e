/*
 * Ties photo files to items by lines in the item's memo, each made of a fixed word and a file
 * name. LinkPhoto is the whole path: it tries the line on a copy of the memo, has PlacePhoto bring
 * the file into the photos folder, and then writes the line. The file is in place before the memo
 * names it, so a failed copy leaves the memo unchanged. Names are held in code page 437 in the
 * memo and become UTF-8 only for paths and messages.
 */
#include "apps/photos/photo_links.h"

#include <errno.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "runtime/platform/cp437.h"
#include "runtime/platform/file.h"
#include "runtime/platform/path.h"

namespace zr::photos {

namespace fs = std::filesystem;

namespace {

std::string_view Trim(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithWord(std::string_view line) {
  if (line.size() < kPhotoWord.size()) return false;
  for (size_t i = 0; i < kPhotoWord.size(); ++i) {
    if (Upper(line[i]) != Upper(kPhotoWord[i])) return false;
  }
  return true;
}

std::string Cp437ToUtf8Text(std::string_view cp437) {
  std::string out;
  for (char c : cp437) platform::AppendCp437AsUtf8(static_cast<uint8_t>(c), &out);
  return out;
}

bool SafeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

// True when both files hold the same bytes.
bool SameBytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const auto size_a = fs::file_size(a, ec);
  if (ec) return false;
  const auto size_b = fs::file_size(b, ec);
  if (ec || size_a != size_b) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  // A file of 100000 bytes takes reads of 65536 and 34464; the short read sets the end-of-file
  // state and stops the loop. The counts are compared too, in case a file changes length after the
  // size check.
  while (fa && fb) {
    fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
    fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
    if (fa.gcount() != fb.gcount()) return false;
    if (!std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
  }
  return true;
}

// Stricter than PhotoNameOfLine, which accepts blanks and other characters: this decides whether a
// file already in the folder can keep its name.
bool UsableName(std::string_view name) {
  if (name.empty() || static_cast<int>(name.size()) > kMaxPhotoName) return false;
  for (char c : name) {
    if (!SafeChar(c)) return false;
  }
  return name != "." && name != "..";
}

}  // namespace

std::string PhotoNameOfLine(std::string_view line) {
  line = Trim(line);
  if (!StartsWithWord(line)) return "";
  const std::string_view name = Trim(line.substr(kPhotoWord.size()));
  // The name is later joined to the folder's path, so anything that would lead out of the folder
  // or cut the path short makes the line count as no photo line.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return "";
  }
  return std::string(name);
}

std::vector<std::string> PhotoNames(const catalogue::MemoText& memo) {
  std::vector<std::string> names;
  // Rounds up to the lines in use: 81 characters at a width of 40 give 3 lines, and an empty memo
  // gives 0, so the loop does not run.
  const int last = (memo.text_length() + memo.shape().width - 1) / memo.shape().width;
  for (int k = 1; k <= last; ++k) {
    std::string name = PhotoNameOfLine(memo.Line(k));
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

std::string PhotosFolder(std::string_view data_dir) {
  return platform::JoinPath(data_dir, kPhotosFolder);
}

std::string PhotoPath(std::string_view data_dir, std::string_view name) {
  return platform::JoinPath(PhotosFolder(data_dir), Cp437ToUtf8Text(name));
}

bool AddPhotoLine(std::string_view name, catalogue::MemoText* memo, std::string* reason) {
  if (name.empty() || static_cast<int>(name.size()) > kMaxPhotoName) {
    *reason = "photo name \"" + Cp437ToUtf8Text(name) + "\" is longer than " +
              std::to_string(kMaxPhotoName) + " characters";
    return false;
  }
  for (const std::string& named : PhotoNames(*memo)) {
    // Adding a name twice succeeds without a second line. The comparison is exact, so names
    // differing in case are different photos.
    if (named == name) return true;
  }
  const int width = memo->shape().width;
  const int next = (memo->text_length() + width - 1) / width + 1;
  if (next > memo->line_count()) {
    *reason = "the memo has no line left for the photo";
    return false;
  }
  memo->SetLine(next, std::string(kPhotoWord) + " " + std::string(name));
  return true;
}

void RenamePhotoLines(std::string_view old_name, std::string_view new_name,
                      catalogue::MemoText* memo) {
  const int last = (memo->text_length() + memo->shape().width - 1) / memo->shape().width;
  for (int k = 1; k <= last; ++k) {
    // Every line with the old name is rewritten whole, which also evens out its spacing. The
    // length of new_name is not checked here as it is in AddPhotoLine, so the caller must keep to
    // kMaxPhotoName.
    if (PhotoNameOfLine(memo->Line(k)) == old_name) {
      memo->SetLine(k, std::string(kPhotoWord) + " " + std::string(new_name));
    }
  }
}

std::string ShortPhotoName(std::string_view file_name, int attempt) {
  std::string stem(file_name);
  std::string ext;
  const size_t dot = stem.rfind('.');
  // An extension counts up to 6 characters with its dot, so ".jpeg" qualifies. A longer ending
  // stays in the stem, as does a name whose only dot comes first.
  if (dot != std::string::npos && dot > 0 && stem.size() - dot <= 6) {
    ext = stem.substr(dot);
    stem.resize(dot);
  }
  // One "_" for each character outside the safe set (the continuation
  // bytes of a UTF-8 character add none).
  auto clean = [](std::string& s) {
    std::string out;
    for (char c : s) {
      if ((static_cast<uint8_t>(c) & 0xC0) == 0x80) continue;
      out.push_back(SafeChar(c) ? c : '_');
    }
    s.swap(out);
  };
  clean(stem);
  clean(ext);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // A stem that is empty or all dots would give names such as "..", so a plain word takes its
  // place.
  if (stem.find_first_not_of('.') == std::string::npos) stem = "photo";
  const std::string suffix = attempt > 1 ? "-" + std::to_string(attempt) : "";
  // The stem is what gets cut, so the extension and the attempt number survive: "Café 1.JPG" at
  // attempt 2 becomes "Caf__1-2.jpg". The extension takes at most 6 characters and the suffix 5
  // ("-9999"), so kMaxPhotoName must be at least 11 or this subtraction wraps.
  const size_t room = static_cast<size_t>(kMaxPhotoName) - ext.size() - suffix.size();
  if (stem.size() > room) stem.resize(room);
  return stem + suffix + ext;
}

namespace {

// The bytes of source in a new file of folder that has no name yet (or, where
// the file system cannot make such files, a hidden work name of its own),
// committed to the disk. work_path is "" for a file without a name.
bool CopyToWorkFile(const std::string& source, const fs::path& folder, platform::File* work,
                    std::string* work_path, std::string* reason) {
  work_path->clear();
  // A file without a name disappears when it is closed unless it was linked first, so a broken-off
  // run leaves nothing behind. The named file in the fallback has to be removed by hand.
  if (work->CreateUnnamedIn(folder.string()) != 0) {
    // A work name that no other run uses at once: made only where nothing
    // lies (O_EXCL, no link followed).
    std::random_device random;
    bool made = false;
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
      *work_path = (folder / (".photo-" + std::to_string(random()) + ".part")).string();
      made = work->CreateExclusive(*work_path) == 0;
    }
    if (!made) {
      work_path->clear();
      *reason = source + ": cannot copy into " + folder.string() + ": " +
                platform::ErrnoText(work->last_errno());
      return false;
    }
  }
  platform::File from;
  int64_t size = 0;
  int err = 0;
  if (from.OpenReadOnly(source) != 0 || from.Size(&size) != 0) {
    // err == 0 means success further on, so a failure that left no error number is turned into
    // EIO.
    err = from.last_errno() != 0 ? from.last_errno() : EIO;
  }
  std::vector<char> buffer(1 << 16);
  for (int64_t at = 0; err == 0 && at < size;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(size - at, 1 << 16));
    if (from.ReadAt(at, buffer.data(), n) != 0) {
      err = EIO;  // the file became shorter while it was copied
    } else if (work->WriteAt(at, buffer.data(), n) != 0) {
      err = work->last_errno() != 0 ? work->last_errno() : EIO;
    }
    at += static_cast<int64_t>(n);
  }
  // The bytes reach the disk before PlacePhoto gives the file its final name, so that name does
  // not appear on a half-written photo.
  if (err == 0 && work->Sync() != 0) err = EIO;
  if (err != 0) {
    *reason = source + ": cannot copy into " + folder.string() + ": " + platform::ErrnoText(err);
    work->Close();
    if (!work_path->empty()) platform::RemoveFile(*work_path);
    // Clearing the path tells the caller that no work file is left to remove.
    work_path->clear();
    return false;
  }
  return true;
}

}  // namespace

bool PlacePhoto(std::string_view data_dir, const std::string& source, std::string* name,
                std::string* reason, bool* copied) {
  if (copied != nullptr) *copied = false;
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) {
    *reason = source + ": " + (fs::exists(source, ec) ? "not a regular file" : "no such file");
    return false;
  }
  const fs::path folder = PhotosFolder(data_dir);
  const fs::path from(source);
  // Already in the folder under a usable name: nothing to copy.
  const std::string own = from.filename().string();
  // A bare file name has an empty parent path, which stands for the current directory.
  // equivalent() compares the directories themselves, so another spelling of the folder's path is
  // recognised; if the folder does not exist yet it gives false and the copy goes ahead.
  if (UsableName(own) && fs::equivalent(from.parent_path().empty() ? "." : from.parent_path(),
                                        folder, ec)) {
    *name = own;
    return true;
  }
  fs::create_directories(folder, ec);
  // The test is on the directory itself and not on ec, so a folder that was there before is as
  // good as a new one.
  if (!fs::is_directory(folder, ec)) {
    *reason = folder.string() + ": cannot make the photos folder";
    return false;
  }
  platform::File work;
  std::string work_path;
  bool have_copy = false;
  auto drop_copy = [&] {
    work.Close();
    if (!work_path.empty()) platform::RemoveFile(work_path);
  };
  for (int attempt = 1; attempt < 10000; ++attempt) {
    const std::string candidate = ShortPhotoName(own, attempt);
    const fs::path target = folder / candidate;
    // symlink_status looks at the entry itself, so even a link pointing nowhere counts as a taken
    // name.
    const fs::file_status there = fs::symlink_status(target, ec);
    if (fs::exists(there)) {
      // Only a regular file is looked into: a link there is never followed.
      if (fs::is_regular_file(there) && SameBytes(from, target)) {
        // The same photo is already here under this name, so it is used again and copied stays
        // false. A work file can exist at this point if an earlier attempt lost its name to
        // another program.
        drop_copy();
        *name = candidate;
        return true;
      }
      continue;
    }
    // The copy waits until a free name has been seen and is made once; later attempts link the
    // same work file under another name.
    if (!have_copy) {
      if (!CopyToWorkFile(source, folder, &work, &work_path, reason)) return false;
      have_copy = true;
    }
    // A link never replaces a name that another program took meanwhile.
    if (work_path.empty()) {
      if (work.LinkAs(target.string()) != 0) {
        // The name was free at the check above but has been taken since; the next attempt tries
        // the next number.
        if (work.last_errno() == EEXIST) continue;
        *reason = source + ": cannot copy into " + folder.string() + ": " +
                  platform::ErrnoText(work.last_errno());
        drop_copy();
        return false;
      }
    } else {
      fs::create_hard_link(work_path, target, ec);
      if (ec) continue;
      // The photo now has two names for the same data, so removing the work name leaves the target
      // intact.
      platform::RemoveFile(work_path);
      work_path.clear();
    }
    work.Close();
    // The name on the disk too, before any memo names it.
    platform::SyncDirectory(folder.string());
    *name = candidate;
    if (copied != nullptr) *copied = true;
    return true;
  }
  drop_copy();
  *reason = source + ": no free name for the photo";
  return false;
}

bool LinkPhoto(std::string_view data_dir, const std::string& source, catalogue::MemoText* memo,
               std::string* name, std::string* reason, bool* copied) {
  if (copied != nullptr) *copied = false;
  // The memo must have a line for it before anything is copied.
  catalogue::MemoText trial = *memo;
  if (!AddPhotoLine(std::string(kMaxPhotoName, 'x'), &trial, reason)) return false;
  if (!PlacePhoto(data_dir, source, name, reason, copied)) return false;
  return AddPhotoLine(*name, memo, reason);
}

}  // namespace zr::photos

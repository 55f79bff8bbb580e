/*
 * Carries photos between the PHOTOS column and an item's memo: import turns the listed paths into
 * placed files and memo lines, export turns the memo's names back into one joined list.
 */
#include "apps/catalogue/csv/csv_photos.h"

#include "apps/photos/photo_links.h"
#include "runtime/platform/path.h"

namespace zr::catalogue::csv {

bool LinkImportedPhotos(std::string_view data_dir, std::string_view csv_dir,
                        const std::vector<std::string>& paths, MemoText* memo, bool dry_run,
                        std::string* reason) {
  for (const std::string& given : paths) {
    // front() needs a character to look at, so paths must not hold an empty string.
    const std::string path =
        given.front() == '/' ? given : platform::JoinPath(csv_dir, given);
    if (!platform::IsRegularFile(path)) {
      *reason = "photo " + given + ": " +
                (platform::PathExists(path) ? "not a regular file" : "no such file");
      return false;
    }
    if (dry_run) continue;
    std::string name;
    if (!photos::PlacePhoto(data_dir, path, &name, reason)) return false;
    const std::string own = platform::FileNamePart(path);
    // Renaming comes before adding, so a memo that already names the file under its old name does
    // not end up with a second line for it.
    if (own != name) photos::RenamePhotoLines(own, name, memo);
    if (!photos::AddPhotoLine(name, memo, reason)) return false;
  }
  return true;
}

bool ExportsPhotos(const std::string& data_dir) {
  return platform::IsDirectory(photos::PhotosFolder(data_dir));
}

std::string PhotosValue(std::string_view full_data_dir, const MemoText& memo) {
  std::string value;
  for (const std::string& name : photos::PhotoNames(memo)) {
    if (!value.empty()) value.push_back(';');
    value += photos::PhotoPath(full_data_dir, name);
  }
  return value;
}

}  // namespace zr::catalogue::csv

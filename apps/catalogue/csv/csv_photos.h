// The PHOTOS column of a catalogue CSV file (csv_columns.h).
//
// Import: each path (relative ones taken from the CSV file's folder) is
// placed in the data directory's PHOTOS folder (apps/photos: its own name
// when free or the same bytes, else a short unique one) and named in the
// item's memo. When the memo names the file under its old name already (a
// memo that came back through export), that line is kept, or changed to
// the name the copy got. Export: the memo's photos as absolute paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "apps/catalogue/memo_text.h"

namespace zr::catalogue::csv {

// Places the files of paths and names them in memo; with dry_run only
// checks that each is a regular file. False, with the reason, when one
// cannot be read or copied or the memo has no room.
bool LinkImportedPhotos(std::string_view data_dir, std::string_view csv_dir,
                        const std::vector<std::string>& paths, MemoText* memo, bool dry_run,
                        std::string* reason);

// True when export writes the PHOTOS column: the data directory has a
// PHOTOS folder.
bool ExportsPhotos(const std::string& data_dir);

// The PHOTOS value of a memo: the paths of its photos in full_data_dir,
// separated by ";", as UTF-8.
std::string PhotosValue(std::string_view full_data_dir, const MemoText& memo);

}  // namespace zr::catalogue::csv

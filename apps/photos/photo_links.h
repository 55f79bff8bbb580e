// Photos of items: how an item names its photos, and how a photo from
// anywhere comes to be named by an item.
//
// An item's photos are named in its memo, one line each:
//
//   Photo: NAME
//
// The word "Photo:" in any case, then the file's name, spaces around either
// ignored. NAME is a file in the folder PHOTOS of the data directory. A memo
// line holds 30 characters, so a name has at most 23. Names are plain file
// names: one containing "/" or being "." or ".." names nothing.
//
// Linking a file from elsewhere (or with a longer name) copies it into
// PHOTOS under a short unique name made from its own: letters, digits, ".",
// "-" and "_" kept, anything else "_", the extension kept, "-2", "-3", ...
// added when the name is taken by another file. A file already in PHOTOS
// with the same bytes is not copied again (only a regular file there is
// looked into: a link planted under a name is never followed, its name just
// taken). The copy is made as a file without a name (or, where the file
// system cannot, under a hidden work name of its own, made with O_EXCL),
// committed to the disk and then linked under its final name, which never
// replaces a file that another program placed there meanwhile; the folder
// is committed too before the name is given back, so a memo never names a
// copy that a power cut could lose, and a kill leaves no half copy.
//
// The memo stays the only place where the link lives, so recovery, purge,
// export and import carry it unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "apps/catalogue/memo_text.h"

namespace zr::photos {

inline constexpr std::string_view kPhotosFolder = "PHOTOS";
inline constexpr std::string_view kPhotoWord = "Photo:";
// "Photo: " and the name fill one memo line of 30 characters.
inline constexpr int kMaxPhotoName = 23;

// The photo name a memo line (code page 437) names, or "" when the line is
// no photo line or its name cannot be a file name.
std::string PhotoNameOfLine(std::string_view line);

// The names the memo's photo lines give, in memo order (code page 437, as
// stored).
std::vector<std::string> PhotoNames(const catalogue::MemoText& memo);

// The folder of photos of a data directory.
std::string PhotosFolder(std::string_view data_dir);
// The file a photo name (code page 437) stands for.
std::string PhotoPath(std::string_view data_dir, std::string_view name);

// Adds the line "Photo: NAME" after the memo's last line of text, unless
// the memo names that photo already. False, with the reason, when the name
// is too long for a line or the memo has no line left.
bool AddPhotoLine(std::string_view name, catalogue::MemoText* memo, std::string* reason);

// Replaces the name in the memo's photo lines that name old_name.
void RenamePhotoLines(std::string_view old_name, std::string_view new_name,
                      catalogue::MemoText* memo);

// A short name for a file name (UTF-8): at most kMaxPhotoName characters
// of [A-Za-z0-9._-], its extension kept; `attempt` 1 gives the plain name,
// 2 and on add "-2", ... before the extension.
std::string ShortPhotoName(std::string_view file_name, int attempt);

// Places the file source in the data directory's PHOTOS folder (made when
// missing) and gives the name under which it lies there: its own name when
// it lies there already under a usable name, else a short unique one (a
// file of the same bytes already there is taken as it is). False, with the
// reason, when the source cannot be read or the copy cannot be made (then
// nothing is left in PHOTOS). *copied (when given) tells whether a new file
// was made, which the caller removes when it gives up the change.
bool PlacePhoto(std::string_view data_dir, const std::string& source, std::string* name,
                std::string* reason, bool* copied = nullptr);

// PlacePhoto and AddPhotoLine in one: the file is copied in and named in
// the memo. Nothing is copied when the memo has no line left.
bool LinkPhoto(std::string_view data_dir, const std::string& source, catalogue::MemoText* memo,
               std::string* name, std::string* reason, bool* copied = nullptr);

}  // namespace zr::photos

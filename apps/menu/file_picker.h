// The file picker: a window of 60 x 15 listing the files of a directory
// that match a mask, with its subdirectories and the parent directory, in
// which the operator moves a highlight and chooses a file or changes the
// directory.
//
// Mask: the directory part up to the last "/", then one or more patterns
// separated by commas ("*" any characters, "?" one; letters match in either
// case). The listing takes every regular file that matches, leaving out
// hidden ones (a name beginning with "."); then every subdirectory (not the
// hidden ones) and, below the root, the parent "[PARENT DIR]". Files come
// first in character order, then the directories (written with a closing
// "/"), the parent last; a blank row parts the files from the directories.
//
// The window's title is the pattern list. Names are shown through the code
// page 437 table: a character it lacks (or a control character) shows as
// "?"; the chosen path is always the name's own bytes.
//
// Keys: arrows move by one entry or one row of 4, PgUp and PgDn by 13 rows,
// Home and End to the ends; typed characters build a search prefix of up to
// 14 (Backspace shortens it) and the highlight goes to the first entry, file
// or directory, whose shown name begins with it (letters in either case),
// else to the first file not before it; Enter on a directory changes into
// it, on a file chooses it;
// F1 shows the help window "Directory of Files"; Esc ends without a choice.
// There are no drives: Ctrl with a letter does nothing.
//
// Names longer than the 14 columns of an entry are shown cut; the chosen
// path is always whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/fields/editor.h"

namespace zr::qx {

inline constexpr std::string_view kPickerDrivesText =
    "To Change Drives - <Ctrl>+<Drive Letter>, F1 - Help";
inline constexpr std::string_view kParentEntry = "[PARENT DIR]";
inline constexpr std::string_view kSearchingText = "Searching";
inline constexpr int kPickerEntryWidth = 14;

struct PickerEntry {
  enum Kind { kFile, kDirectory, kParent, kBlank } kind = kBlank;
  std::string name;  // the file or directory name (empty for blank, parent)

  // The text shown: the name, a directory's with "/", "[PARENT DIR]".
  std::string Shown() const;
};

// The directory part of a mask ("" when it has none) and its patterns.
std::string MaskDirectory(std::string_view mask);
std::vector<std::string> MaskPatterns(std::string_view mask);
bool MatchesPattern(std::string_view name, std::string_view pattern);

// The entries of dir (ending in "/") for the patterns, in display order.
std::vector<PickerEntry> ListPickerEntries(const std::string& dir,
                                           const std::vector<std::string>& patterns);

// A UTF-8 text (a file name, a path) as the screen shows it: code page 437
// bytes, "?" for what the table lacks, for control characters and for bytes
// that are not UTF-8.
std::string ScreenText(std::string_view utf8);

// The entry the search prefix leads to (see Keys above); -1 for none.
int FindByPrefix(const std::vector<PickerEntry>& entries, std::string_view prefix);

struct PickedFile {
  std::string path;       // the directory and the chosen name
  std::string directory;  // the directory, without its closing "/"
};

// Runs the picker over mask; nullopt when left with Esc. cwd is the
// directory listed when the mask's own is none or does not exist.
std::optional<PickedFile> PickFile(const fields::FieldContext& context, std::string_view mask,
                                   const std::string& cwd, uint8_t colour);

}  // namespace zr::qx

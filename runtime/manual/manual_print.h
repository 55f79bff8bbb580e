// Printing the manual (Ctrl P in the viewer): the overview, the index, a
// range of pages or a range of chapters, to PRN, LPT1, LPT2 or a file.
//
// The run: the choice menu (Esc ends); for pages or chapters the first and
// last number (an ending value below the beginning one, or Esc, ends); the
// output device or file name (default "PRN"; "CON", the screen, is refused);
// then, with the screen saver off, the device is created or emptied and the
// lines go out one by one through DeviceWriteLine under the hint "Printing
// Manual.  Please Wait...". A device failure the user aborts, or a key that
// the user confirms with Esc, stops the run.
//
// What is printed:
//   overview  the overview layout with a screen of 66 rows, one line a row;
//   index     the index layout with a screen of 66 rows, each row (headings
//             and both parts of split lines) a line of its own;
//   pages     per page a line "Page : " and its number in 4 characters,
//             right-aligned in 77 characters, then its lines (at most 60,
//             padded to the page window's width), then a form feed.
// The overview and the index get a form feed after every 60 lines and at
// the end. Lines are printed as they show: colour codes removed, repeats
// written out, characters below 32 as spaces.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "runtime/manual/manual.h"
#include "runtime/screen/window.h"

namespace zr::manual {

inline constexpr std::string_view kBeginPageQuestion = "Please Enter The Beginning Page";
inline constexpr std::string_view kEndPageQuestion = "Please Enter The Ending Page";
inline constexpr std::string_view kPageRangeError = "Page Out Of Range.";
inline constexpr std::string_view kBeginChapterQuestion = "Please Enter The Beginning Chapter";
inline constexpr std::string_view kEndChapterQuestion = "Please Enter The Ending Chapter";
inline constexpr std::string_view kChapterRangeError = "Chapter Out Of Range.";
inline constexpr std::string_view kDeviceQuestion = "Enter Output Device or FileName";
inline constexpr std::string_view kDeviceError =
    "Invalid File Name!! -- (NB: The \"CON\" device is not permitted)";
inline constexpr std::string_view kDeviceNotReady =
    "Device not ready for OUTPUT -- Operation Aborted";
inline constexpr std::string_view kPrintingHint = "Printing Manual.  Please Wait...";
inline constexpr int kPrintScreenRows = 66;
inline constexpr int kPrintPageLines = 60;
inline constexpr char kFormFeed = '\f';

// Writes one line (with or without its line end); false stops the run.
using LineWriter = std::function<bool(std::string_view text, bool line_end)>;

// A page line as printed: codes 255 0 a and 255 2 a removed, 255 1 n c
// written out as n characters c, 255 x as x, characters below 32 as spaces.
std::string PrintableText(std::string_view coded);

// True for the answers the device question accepts: no spaces but trailing
// ones, and not the console ("CON", also written "CON:").
bool ValidDeviceAnswer(std::string_view answer);

// The first and last page printed for chapters first .. last.
void ChapterPageRange(const ManualTables& tables, int first, int last, int* first_page,
                      int* last_page);

// The printing itself, without any dialog. Each gives false when a read of
// the manual file failed (the file keeps the failure) or the writer stopped.
bool PrintOverview(Manual& manual, const LineWriter& write);
bool PrintIndex(Manual& manual, const LineWriter& write);
bool PrintPages(Manual& manual, int first, int last, const LineWriter& write);

// The whole Ctrl P run with its dialogs; status is the viewer's status
// window (the hint avoids it).
void RunPrinting(Manual& manual, const screen::Window* status);

}  // namespace zr::manual

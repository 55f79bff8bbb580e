// The byte layout of the manual file (.MAN), defined once here. The run-time
// manual viewer and the resource compiler read and write these bytes only
// through the helpers below. Plain structs and functions: no dependency on the
// viewer or any other layer, so a tool can link this alone.
//
// All integers are little-endian. A text is one length byte followed by that
// many bytes of code page 437; page lines may carry the codes of coded text
// (255 0 a and 255 2 a change the colour, 255 1 n c repeats a character).
//
// Header (16 bytes):
//   offset  size  field
//    0      4     offset of the tables (signed)
//    4      4     offset of the overview section (signed)
//    8      4     offset of the index section (signed)
//   12      2     page table entries P
//   14      2     chapter table entries K
// Page texts lie between the header and the tables. Page n (1 <= n <= P - 1)
// is the texts from page table entry n up to entry n + 1 (exclusive); its
// last text is the cross-reference line (related topics separated by "|",
// empty when none), the texts before it are the page's lines.
// At the tables offset: P page offsets (signed 32-bit), K chapter entries
// (16-bit: the first page of chapter c; entry K is the page after the last
// chapter), then one text: the manual's title. So the manual has P - 1 pages
// and K - 1 chapters.
// Overview section, from its offset up to the index section: entries of three
// texts each: chapter number (in figures), title, page number (in figures).
// Index section, from its offset to the end of the file: one text per index
// line, an entry followed by its page references, each introduced by a comma
// ("Memo,12,40" refers to pages 12 and 40).
//
// The encoder writes, in this order: header, pages, tables, title, overview,
// index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zr::manual::format {

inline constexpr size_t kHeaderSize = 16;
inline constexpr size_t kTextCapacity = 255;
// The viewer shows at most this many lines of a page.
inline constexpr size_t kMaxPageLines = 100;
// The cross-reference menu offers at most this many parts of 40 characters.
inline constexpr size_t kMaxCrossReferences = 23;
inline constexpr size_t kCrossReferenceCapacity = 40;

struct ManualHeader {
  int32_t tables_offset = 0;
  int32_t overview_offset = 0;
  int32_t index_offset = 0;
  uint16_t page_entries = 0;     // P: one more than the page count
  uint16_t chapter_entries = 0;  // K: one more than the chapter count

  bool operator==(const ManualHeader&) const = default;
};

void EncodeHeader(const ManualHeader& header,
                  std::span<uint8_t, kHeaderSize> out);
ManualHeader DecodeHeader(std::span<const uint8_t, kHeaderSize> in);

// The page and chapter tables as they stand at the tables offset.
struct ManualTableEntries {
  std::vector<int32_t> page_offsets;      // P entries
  std::vector<uint16_t> chapter_entries;  // K entries, the last one included

  bool operator==(const ManualTableEntries&) const = default;
};

// The bytes the tables take: 4 x P + 2 x K.
size_t TablesSize(const ManualHeader& header);

// Decodes the tables from bytes, which begin at the tables offset. False with
// *error (when given) when bytes is shorter than TablesSize, or a page offset
// lies below the header, past the tables offset or before the one in front
// of it.
bool DecodeTables(const ManualHeader& header, std::span<const uint8_t> bytes,
                  ManualTableEntries* tables, std::string* error);

// Reads one text (length byte and bytes) at bytes[*pos]; advances *pos past
// it. False when the bytes end before the text does.
bool ReadText(std::span<const uint8_t> bytes, size_t* pos, std::string* text);
// Appends one text. False when it is longer than 255 bytes (nothing written).
bool AppendText(const std::string& text, std::vector<uint8_t>* out);

struct ManualPage {
  std::vector<std::string> lines;  // coded text, in the order shown
  std::string cross_references;    // "Topic|Other topic", empty when none

  bool operator==(const ManualPage&) const = default;
};

struct OverviewEntry {
  std::string chapter;  // chapter number in figures
  std::string title;
  std::string page;  // page number in figures

  bool operator==(const OverviewEntry&) const = default;
};

// A whole manual file. Page n is pages[n - 1]; chapter c begins at page
// chapter_first_pages[c - 1].
struct ManualImage {
  std::string title;
  std::vector<ManualPage> pages;
  std::vector<uint16_t> chapter_first_pages;
  std::vector<OverviewEntry> overview;
  std::vector<std::string> index;

  bool operator==(const ManualImage&) const = default;
};

// The bytes of a manual file. False with *error when something cannot be
// stored: a text over 255 bytes, more than 65534 pages or chapters, or a
// chapter start outside 1 .. page count + 1.
bool EncodeManual(const ManualImage& image, std::vector<uint8_t>* out,
                  std::string* error);

// Reads a whole manual file. False with *error when the file is malformed:
// shorter than its header, an offset outside the file, page offsets that run
// backwards, a page whose texts do not end exactly where the next page
// begins, a cut table, overview entry or index line. The chapter table's last
// entry (the page after the last chapter) is not kept: the encoder writes it
// as the page count + 1.
bool DecodeManual(std::span<const uint8_t> bytes, ManualImage* image,
                  std::string* error);

}  // namespace zr::manual::format

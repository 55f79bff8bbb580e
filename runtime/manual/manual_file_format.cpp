/*
 * Converts a whole manual between its in-memory image and the bytes of the file. Encoding appends
 * pages, tables, title, overview and index to one growing buffer and notes offsets on the way; the
 * header is filled in last, once they are all known. Decoding runs the other way: the header's
 * offsets are checked first, then the tables, and only then are the sections they delimit split
 * into texts. Encoding and decoding both build their result in a local object and hand it out at
 * the very end, so a failure leaves the caller's output as it was.
 */
#include "runtime/manual/manual_file_format.h"

#include <limits>

#include "runtime/platform/little_endian.h"

namespace zr::manual::format {
namespace {

void Put16(uint16_t value, uint8_t* out) { platform::StoreLe16(out, value); }
void Put32(int32_t value, uint8_t* out) { platform::StoreLeI32(out, value); }
uint16_t Get16(const uint8_t* in) { return platform::LoadLe16(in); }
int32_t Get32(const uint8_t* in) { return platform::LoadLeI32(in); }

void Append16(uint16_t value, std::vector<uint8_t>* out) {
  uint8_t bytes[2];
  Put16(value, bytes);
  out->insert(out->end(), bytes, bytes + 2);
}

void Append32(int32_t value, std::vector<uint8_t>* out) {
  uint8_t bytes[4];
  Put32(value, bytes);
  out->insert(out->end(), bytes, bytes + 4);
}

// Gives false in every case, so a caller can store its message and leave in one statement; with a
// null error the message is dropped.
bool Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

// Reads texts from *pos until exactly `end`; false when a text runs past it.
bool ReadTextsUpTo(std::span<const uint8_t> bytes, size_t* pos, size_t end,
                   std::vector<std::string>* texts) {
  // The view is cut at end, so ReadText refuses a text that crosses it even when more bytes
  // follow. The loop therefore finishes only with *pos exactly on end. The caller must pass an end
  // within bytes and a start not above it; start equal to end gives no texts.
  while (*pos < end) {
    std::string text;
    if (!ReadText(bytes.first(end), pos, &text)) return false;
    texts->push_back(std::move(text));
  }
  return true;
}

}  // namespace

void EncodeHeader(const ManualHeader& header,
                  std::span<uint8_t, kHeaderSize> out) {
  Put32(header.tables_offset, &out[0]);
  Put32(header.overview_offset, &out[4]);
  Put32(header.index_offset, &out[8]);
  Put16(header.page_entries, &out[12]);
  Put16(header.chapter_entries, &out[14]);
}

// Checks nothing: negative offsets and zero counts come back as stored, and DecodeManual judges
// them.
ManualHeader DecodeHeader(std::span<const uint8_t, kHeaderSize> in) {
  ManualHeader header;
  header.tables_offset = Get32(&in[0]);
  header.overview_offset = Get32(&in[4]);
  header.index_offset = Get32(&in[8]);
  header.page_entries = Get16(&in[12]);
  header.chapter_entries = Get16(&in[14]);
  return header;
}

size_t TablesSize(const ManualHeader& header) {
  return 4 * size_t{header.page_entries} + 2 * size_t{header.chapter_entries};
}

bool DecodeTables(const ManualHeader& header, std::span<const uint8_t> bytes,
                  ManualTableEntries* tables, std::string* error) {
  // This one check keeps the indexing in both loops below inside bytes. Surplus bytes are allowed,
  // since DecodeManual passes everything from the tables to the end of the file.
  if (bytes.size() < TablesSize(header)) {
    return Fail(error, "the page and chapter tables are cut off");
  }
  ManualTableEntries result;
  for (size_t n = 0; n < header.page_entries; ++n) {
    const int32_t offset = Get32(&bytes[4 * n]);
    // The header size is cast to a signed type so that a negative offset compares as below it. An
    // offset equal to tables_offset is valid: the last entry marks the end of the last page.
    if (offset < static_cast<int32_t>(kHeaderSize) ||
        offset > header.tables_offset) {
      return Fail(error, "page table entry " + std::to_string(n + 1) +
                             " lies outside the page texts");
    }
    // Equal neighbours pass and mean a page without texts. Offsets 16, 29, 32 are accepted; 30, 29
    // stops at entry 2.
    if (!result.page_offsets.empty() && offset < result.page_offsets.back()) {
      return Fail(error, "page table entry " + std::to_string(n + 1) +
                             " lies before the one in front of it");
    }
    result.page_offsets.push_back(offset);
  }
  // The chapter entries follow the page offsets directly, so with P = 3 they start at byte 12.
  // Their values are not checked here and may name pages outside the manual.
  const size_t chapters = 4 * size_t{header.page_entries};
  for (size_t c = 0; c < header.chapter_entries; ++c) {
    result.chapter_entries.push_back(Get16(&bytes[chapters + 2 * c]));
  }
  *tables = std::move(result);
  return true;
}

bool ReadText(std::span<const uint8_t> bytes, size_t* pos, std::string* text) {
  if (*pos >= bytes.size()) return false;
  const size_t length = bytes[*pos];
  // The check above leaves at least one byte, so the subtraction cannot wrap. With 10 bytes, *pos
  // 7 and length 3, only 10 - 7 - 1 = 2 bytes remain and the text is refused, with *pos and *text
  // untouched.
  if (bytes.size() - *pos - 1 < length) return false;
  text->assign(reinterpret_cast<const char*>(bytes.data() + *pos + 1), length);
  *pos += 1 + length;
  return true;
}

bool AppendText(const std::string& text, std::vector<uint8_t>* out) {
  // 255 is the most the length byte can hold.
  if (text.size() > kTextCapacity) return false;
  out->push_back(static_cast<uint8_t>(text.size()));
  out->insert(out->end(), text.begin(), text.end());
  return true;
}

bool EncodeManual(const ManualImage& image, std::vector<uint8_t>* out,
                  std::string* error) {
  constexpr size_t kMaxEntries = std::numeric_limits<uint16_t>::max();
  // The table needs one entry more than there are pages, and its count is stored in 16 bits: 65534
  // pages make 65535 entries.
  if (image.pages.size() + 1 > kMaxEntries) {
    return Fail(error, "too many pages (at most 65534)");
  }
  if (image.chapter_first_pages.size() + 1 > kMaxEntries) {
    return Fail(error, "too many chapters (at most 65534)");
  }
  for (size_t c = 0; c < image.chapter_first_pages.size(); ++c) {
    const uint16_t first = image.chapter_first_pages[c];
    // The page after the last is a valid start, for a chapter without pages at the end: a manual
    // of two pages takes 1 to 3.
    if (first < 1 || first > image.pages.size() + 1) {
      return Fail(error, "chapter " + std::to_string(c + 1) +
                             " begins at page " + std::to_string(first) +
                             ", outside the manual");
    }
  }
  // Reserves the header's room with zeros, so that bytes.size() is the file offset of whatever is
  // appended next.
  std::vector<uint8_t> bytes(kHeaderSize, 0);
  std::vector<int32_t> page_offsets;
  for (size_t n = 0; n < image.pages.size(); ++n) {
    page_offsets.push_back(static_cast<int32_t>(bytes.size()));
    const ManualPage& page = image.pages[n];
    for (const std::string& line : page.lines) {
      if (!AppendText(line, &bytes)) {
        return Fail(error, "page " + std::to_string(n + 1) +
                               ": a line is longer than 255 bytes");
      }
    }
    // Written even when empty, as a single zero byte: the reader takes a page's last text as its
    // cross-references and would otherwise take the last line.
    if (!AppendText(page.cross_references, &bytes)) {
      return Fail(error, "page " + std::to_string(n + 1) +
                             ": the cross-reference line is longer than 255 "
                             "bytes");
    }
  }
  ManualHeader header;
  header.tables_offset = static_cast<int32_t>(bytes.size());
  // The end entry closes the last page, which has no successor to mark its end.
  page_offsets.push_back(header.tables_offset);
  header.page_entries = static_cast<uint16_t>(page_offsets.size());
  header.chapter_entries =
      static_cast<uint16_t>(image.chapter_first_pages.size() + 1);
  for (int32_t offset : page_offsets) Append32(offset, &bytes);
  for (uint16_t first : image.chapter_first_pages) Append16(first, &bytes);
  Append16(static_cast<uint16_t>(image.pages.size() + 1), &bytes);
  if (!AppendText(image.title, &bytes)) {
    return Fail(error, "the title is longer than 255 bytes");
  }
  header.overview_offset = static_cast<int32_t>(bytes.size());
  for (const OverviewEntry& entry : image.overview) {
    if (!AppendText(entry.chapter, &bytes) ||
        !AppendText(entry.title, &bytes) || !AppendText(entry.page, &bytes)) {
      return Fail(error, "an overview entry is longer than 255 bytes");
    }
  }
  header.index_offset = static_cast<int32_t>(bytes.size());
  for (const std::string& line : image.index) {
    if (!AppendText(line, &bytes)) {
      return Fail(error, "an index line is longer than 255 bytes");
    }
  }
  // The buffer only grows, so passing this check also proves that the offsets cast to 32 bits
  // above were stored exactly.
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return Fail(error, "the manual is larger than 2 GB");
  }
  EncodeHeader(header, std::span<uint8_t, kHeaderSize>(bytes.data(),
                                                        kHeaderSize));
  *out = std::move(bytes);
  return true;
}

bool DecodeManual(std::span<const uint8_t> bytes, ManualImage* image,
                  std::string* error) {
  if (bytes.size() < kHeaderSize) {
    return Fail(error, "shorter than the 16-byte header");
  }
  const ManualHeader header =
      DecodeHeader(std::span<const uint8_t, kHeaderSize>(bytes.data(),
                                                          kHeaderSize));
  // An offset equal to the file size is accepted, because an empty section may stand at the very
  // end. The signed comparison comes first so that a negative offset never reaches the cast.
  const auto inside = [&](int32_t offset) {
    return offset >= static_cast<int32_t>(kHeaderSize) &&
           static_cast<size_t>(offset) <= bytes.size();
  };
  if (!inside(header.tables_offset)) {
    return Fail(error, "the tables offset lies outside the file");
  }
  if (!inside(header.overview_offset) || !inside(header.index_offset) ||
      header.overview_offset > header.index_offset) {
    return Fail(error, "the overview or index offset lies outside the file");
  }
  // Both tables hold at least their end entry; without one, the end() - 1 below would step before
  // the start of an empty vector.
  if (header.page_entries == 0 || header.chapter_entries == 0) {
    return Fail(error, "the page or chapter table has no entries");
  }
  const size_t tables = static_cast<size_t>(header.tables_offset);
  ManualTableEntries entries;
  if (!DecodeTables(header, bytes.subspan(tables), &entries, error)) {
    return false;
  }
  ManualImage result;
  const std::vector<int32_t>& offsets = entries.page_offsets;
  // The last chapter entry (the page after the last chapter) is not kept.
  result.chapter_first_pages.assign(entries.chapter_entries.begin(),
                                    entries.chapter_entries.end() - 1);
  // The header has no offset for the title; it is found only by its place right after the tables.
  size_t pos = tables + TablesSize(header);
  if (!ReadText(bytes, &pos, &result.title)) {
    return Fail(error, "the title is cut off");
  }
  // P entries delimit P - 1 pages, so the loop stops before the end entry, which serves only as an
  // upper bound.
  for (size_t n = 0; n + 1 < offsets.size(); ++n) {
    size_t at = static_cast<size_t>(offsets[n]);
    std::vector<std::string> texts;
    if (!ReadTextsUpTo(bytes, &at, static_cast<size_t>(offsets[n + 1]),
                       &texts)) {
      return Fail(error, "page " + std::to_string(n + 1) +
                             ": a text runs into the next page");
    }
    ManualPage page;
    // A page of zero bytes has no last text to take and stays empty. Encoded again it becomes one
    // empty text, which decodes to the same page.
    if (!texts.empty()) {
      page.cross_references = std::move(texts.back());
      texts.pop_back();
      page.lines = std::move(texts);
    }
    result.pages.push_back(std::move(page));
  }
  size_t at = static_cast<size_t>(header.overview_offset);
  std::vector<std::string> overview;
  if (!ReadTextsUpTo(bytes, &at, static_cast<size_t>(header.index_offset),
                     &overview) ||
      overview.size() % 3 != 0) {
    return Fail(error, "the overview section does not end with a whole entry");
  }
  for (size_t i = 0; i < overview.size(); i += 3) {
    result.overview.push_back(
        OverviewEntry{overview[i], overview[i + 1], overview[i + 2]});
  }
  at = static_cast<size_t>(header.index_offset);
  // No end offset is stored for the index, so every byte up to the end of the file must belong to
  // a whole text.
  if (!ReadTextsUpTo(bytes, &at, bytes.size(), &result.index)) {
    return Fail(error, "the last index line is cut off");
  }
  *image = std::move(result);
  return true;
}

}  // namespace zr::manual::format

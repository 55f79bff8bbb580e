#include "tools/zrc/manual_source.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

namespace zr::zrc {
namespace {

namespace mf = manual::format;

// The page window of the viewer is 78 columns wide on an 80-column screen.
constexpr size_t kPageWidth = 78;

// Returns false so that a caller can report and leave in one statement.
bool Error(CompileError* error, int line, std::string message) {
  *error = {line, std::move(message)};
  return false;
}

// Changes the ASCII letters only and does not depend on the locale; accented letters of the code
// page stay as they are, in sorting and matching too.
std::string Upper(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The upper four bits come first: 46 gives "2E".
std::string Hex2(unsigned value) {
  const char* digits = "0123456789ABCDEF";
  return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// The cells a coded page line takes on the screen.
size_t VisibleWidth(const std::string& line) {
  size_t width = 0;
  size_t i = 0;
  while (i < line.size()) {
    // Byte FF begins a code. FF 00 and FF 02 with a colour byte take no cell, and FF 01 n c takes
    // n cells: FF 01 28 C4 is 4 bytes but 40 cells. A code cut off by the end of the line, or an
    // unknown one, is counted below byte by byte.
    if (line[i] == '\xFF' && i + 2 < line.size()) {
      const uint8_t code = static_cast<uint8_t>(line[i + 1]);
      if (code == 0 || code == 2) {
        i += 3;
        continue;
      }
      if (code == 1 && i + 3 < line.size()) {
        width += static_cast<uint8_t>(line[i + 2]);
        i += 4;
        continue;
      }
    }
    ++width;
    ++i;
  }
  return width;
}

// Whether an index entry may be written with the index directive.
bool UsableIndexEntry(const std::string& entry) {
  // A comma would be taken for the start of the page numbers in an index line. Only the ASCII
  // small letters are refused as a first character; the empty test guards the reads of entry[0].
  return !entry.empty() && entry.find(',') == std::string::npos &&
         entry[0] != ' ' && !(entry[0] >= 'a' && entry[0] <= 'z');
}

// Expands the markup of one row into a coded text.
bool ExpandMarkup(const std::string& row,
                  const std::map<std::string, uint8_t>& styles, int line,
                  std::string* out, CompileError* error) {
  // The output is emptied first and may hold half a line after an error, so a caller should use it
  // only on success.
  out->clear();
  size_t i = 0;
  while (i < row.size()) {
    const char c = row[i];
    if (c != '{') {
      // Byte FF starts a code in the output, so one typed in the text would turn the bytes after
      // it into a colour or a count.
      if (c == '\xFF') {
        return Error(error, line,
                     "the no-break space (byte 255) is written {#FF}{#FF}");
      }
      *out += c;
      ++i;
      continue;
    }
    // A doubled brace has to be seen before the search for the closing one, or "{{" would be read
    // as the start of a markup.
    if (i + 1 < row.size() && row[i + 1] == '{') {
      *out += '{';
      i += 2;
      continue;
    }
    // The first closing brace ends the markup, whatever stands before it. To repeat that character
    // itself its hex form is needed: {3*#7D}.
    const size_t close = row.find('}', i + 1);
    if (close == std::string::npos) {
      return Error(error, line, "a { is not closed with } (write {{ for {)");
    }
    std::string inner = row.substr(i + 1, close - i - 1);
    i = close + 1;
    long value = 0;
    if (!inner.empty() && inner[0] == '#') {
      // Exactly two digits are taken: {#41} gives the byte 41, the letter A.
      if (inner.size() != 3 ||
          !ParseNumber("0x" + inner.substr(1), 0, 255, &value)) {
        return Error(error, line, "{#HH} needs two hexadecimal digits");
      }
      *out += static_cast<char>(value);
      continue;
    }
    // The row holds one byte per character, so a box-drawing line is a single C here. {40*─} has
    // the count 40 and becomes the four bytes FF 01 28 C4.
    const size_t star = inner.find('*');
    if (star != std::string::npos) {
      const std::string count = inner.substr(0, star);
      const std::string what = inner.substr(star + 1);
      long character = 0;
      const bool one = what.size() == 1;
      const bool hex = what.size() == 3 && what[0] == '#' &&
                       ParseNumber("0x" + what.substr(1), 0, 255, &character);
      // The count has to fit the single byte it is stored in, hence the limit of 255.
      if (!ParseNumber(count, 0, 255, &value) || !(one || hex)) {
        return Error(error, line,
                     "{N*C} repeats one character C (or #HH) N times, N up "
                     "to 255");
      }
      // For the hex form ParseNumber has already set the character. The cast keeps a byte above
      // 127 from becoming negative.
      if (one) character = static_cast<uint8_t>(what[0]);
      *out += '\xFF';
      *out += '\x01';
      *out += static_cast<char>(value);
      *out += static_cast<char>(character);
      continue;
    }
    // The equals sign selects code 2 in place of code 0: {31} gives FF 00 1F and {=31} gives FF 02
    // 1F.
    bool sticky = false;
    if (!inner.empty() && inner[0] == '=') {
      sticky = true;
      inner = inner.substr(1);
    }
    uint8_t attribute = 0;
    // Styles are looked up before colours, so a style named like a colour hides it. A style must
    // be defined above the rows that use it, since rows are expanded as they are read.
    auto style = styles.find(inner);
    if (style != styles.end()) {
      attribute = style->second;
    } else {
      std::vector<Token> tokens;
      // Splits the words at blanks; several blanks in a row give no empty token. "yellow on blue"
      // becomes three tokens.
      size_t start = 0;
      while (start < inner.size()) {
        size_t end = inner.find(' ', start);
        if (end == std::string::npos) end = inner.size();
        if (end > start) tokens.push_back({inner.substr(start, end - start)});
        start = end + 1;
      }
      size_t pos = 0;
      std::string message;
      // The colour has to use up all the words, so that a stray word after a valid colour is
      // reported and not dropped.
      if (tokens.empty() ||
          !ParseAttribute(tokens, &pos, &attribute, &message) ||
          pos != tokens.size()) {
        return Error(error, line,
                     "{" + Cp437ToUtf8(inner) +
                         "} is neither a style nor a colour");
      }
    }
    *out += '\xFF';
    *out += sticky ? '\x02' : '\x00';
    *out += static_cast<char>(attribute);
  }
  return true;
}

// The markup of a coded text; the inverse of ExpandMarkup.
std::string MarkupOf(const std::string& text) {
  std::string out;
  size_t i = 0;
  const auto raw = [&](uint8_t byte) { out += "{#" + Hex2(byte) + "}"; };
  while (i < text.size()) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    // The same length tests as in VisibleWidth decide what is a whole code; an FF that begins none
    // is written as {#FF} further down.
    if (b == 0xFF && i + 2 < text.size()) {
      const uint8_t code = static_cast<uint8_t>(text[i + 1]);
      if (code == 0 || code == 2) {
        // The colour is written out by name, as the image does not keep the style names of the
        // source.
        out += std::string("{") + (code == 2 ? "=" : "") +
               AttributeName(static_cast<uint8_t>(text[i + 2])) + "}";
        i += 3;
        continue;
      }
      if (code == 1 && i + 3 < text.size()) {
        const uint8_t n = static_cast<uint8_t>(text[i + 2]);
        const uint8_t c = static_cast<uint8_t>(text[i + 3]);
        // Blanks, control characters, braces and FF are written in hex, since as plain characters
        // they would be lost, end the markup or be refused on compiling.
        const bool plain = c > ' ' && c != '}' && c != '{' && c != 0xFF;
        out += "{" + std::to_string(n) + "*" +
               (plain ? Cp437ToUtf8(std::string(1, static_cast<char>(c)))
                      : "#" + Hex2(c)) +
               "}";
        i += 4;
        continue;
      }
    }
    // A zero byte is also written in hex, so that the source stays plain text.
    if (b == 0 || b == 0xFF) {
      raw(b);
    } else if (b == '{') {
      out += "{{";
    } else {
      out += Cp437ToUtf8(std::string(1, static_cast<char>(b)));
    }
    ++i;
  }
  // Keep a trailing blank visible, so that no editor drops it.
  if (!out.empty() && out.back() == ' ') {
    // Only the last blank is replaced, as the ones before it are then no longer at the end: "Hello
    // " becomes "Hello {#20}".
    out.pop_back();
    out += "{#20}";
  }
  return out;
}

// The first page counts from 1. A chapter with no page after it has the number one past the last
// page.
struct Chapter {
  std::string title;
  uint16_t first_page = 1;
};

// What a page contributes to the overview and the index. The entry at position p belongs to page p
// + 1, in step with the image's pages; a page without a title gets no overview line.
struct PageSource {
  std::optional<std::string> title;
  std::vector<std::string> index_entries;
};

// Both directions depend on the exact form made here: a chapter line first, then its titled pages,
// their titles indented by two blanks.
std::vector<mf::OverviewEntry> BuildOverview(
    const std::vector<Chapter>& chapters,
    const std::vector<PageSource>& pages) {
  std::vector<mf::OverviewEntry> overview;
  // Gives the number of the last chapter that starts at or before the page, or 0 for a page ahead
  // of the first chapter.
  const auto chapter_of = [&](size_t page) {
    size_t chapter = 0;
    for (size_t c = 0; c < chapters.size(); ++c) {
      if (chapters[c].first_page <= page) chapter = c + 1;
    }
    return chapter;
  };
  size_t next_chapter = 0;
  // Goes one past the last page, so that a chapter without pages at the end still gets its line.
  for (size_t p = 1; p <= pages.size() + 1; ++p) {
    // Several chapters may start at the same page, hence a loop. The walk relies on first pages
    // that do not decrease.
    while (next_chapter < chapters.size() &&
           chapters[next_chapter].first_page == p) {
      overview.push_back({std::to_string(next_chapter + 1),
                          chapters[next_chapter].title, std::to_string(p)});
      ++next_chapter;
    }
    if (p > pages.size() || !pages[p - 1].title) continue;
    const size_t chapter = chapter_of(p);
    // A page titled "Welcome" that is page 5 in chapter 2 gives "2", "  Welcome", "5"; ahead of
    // all chapters the title is not indented.
    overview.push_back({std::to_string(chapter),
                        (chapter == 0 ? "" : "  ") + *pages[p - 1].title,
                        std::to_string(p)});
  }
  return overview;
}

std::vector<std::string> BuildIndex(const std::vector<PageSource>& pages) {
  // The upper-case form sorts first and the exact text second, so case does not affect the order,
  // yet "Abc" and "ABC" stay separate lines. The set sorts the pages and drops a page named twice.
  std::map<std::pair<std::string, std::string>, std::set<size_t>> entries;
  for (size_t p = 0; p < pages.size(); ++p) {
    for (const std::string& entry : pages[p].index_entries) {
      entries[{Upper(entry), entry}].insert(p + 1);
    }
  }
  std::vector<std::string> index;
  for (const auto& [key, page_set] : entries) {
    std::string line = key.second;
    // "Welcome" on pages 7 and 3 gives "Welcome,3,7".
    for (size_t page : page_set) line += "," + std::to_string(page);
    index.push_back(line);
  }
  return index;
}

bool StartsWithEntry(const std::string& reference,
                     const std::vector<PageSource>& pages) {
  // The entry must start with the reference, not the other way round: "adding" finds "Adding
  // Items". An empty reference would match any entry, so both callers rule it out first.
  const std::string wanted = Upper(reference);
  for (const PageSource& page : pages) {
    for (const std::string& entry : page.index_entries) {
      if (Upper(entry).compare(0, wanted.size(), wanted) == 0) return true;
    }
  }
  return false;
}

}  // namespace

bool CompileManualSource(const std::vector<SourceLine>& lines,
                         mf::ManualImage* image, CompileError* error) {
  mf::ManualImage result;
  std::map<std::string, uint8_t> styles;
  std::vector<Chapter> chapters;
  std::vector<PageSource> pages;
  // Optional, so that an empty block in the source is told apart from none at all; an empty one
  // still replaces the built list.
  std::optional<std::vector<mf::OverviewEntry>> explicit_overview;
  std::optional<std::vector<std::string>> explicit_index;
  // A reference may lead to an entry on a later page, so it is kept with its line number and
  // checked after the last line is read.
  struct PendingSee {
    int line;
    std::string part;
  };
  std::vector<PendingSee> references;
  // The line of the latest index directive; 0 means there was none.
  int index_line = 0;
  bool have_title = false;
  size_t i = 1;  // line 0 is "manual"
  const auto need_page = [&](const SourceLine& line) {
    if (!pages.empty()) return true;
    return Error(error, line.number, "this belongs to a page (page ...)");
  };
  while (i < lines.size()) {
    const SourceLine& line = lines[i];
    if (line.kind == SourceLine::Kind::kMask) {
      return Error(error, line.number, "~ lines are not used in a manual");
    }
    if (line.kind == SourceLine::Kind::kRow) {
      if (!need_page(line)) return false;
      std::string text;
      if (!ExpandMarkup(line.row, styles, line.number, &text, error)) {
        return false;
      }
      // Bytes and cells are limited separately: many colour codes make a narrow line long in
      // bytes, and one repeat code makes a 4-byte line up to 255 cells wide.
      if (text.size() > mf::kTextCapacity) {
        return Error(error, line.number, "a line has at most 255 bytes");
      }
      if (VisibleWidth(text) > kPageWidth) {
        return Error(error, line.number,
                     "the line is wider than the page window (78 columns)");
      }
      // Both page lists grow together in the page directive, so the test by need_page on one also
      // covers back() on the other.
      mf::ManualPage& page = result.pages.back();
      if (page.lines.size() == mf::kMaxPageLines) {
        return Error(error, line.number,
                     "a page has at most 100 lines (start another page)");
      }
      page.lines.push_back(std::move(text));
      ++i;
      continue;
    }
    const std::string& word = line.tokens[0].text;
    const size_t count = line.tokens.size();
    if (word == "title") {
      // The flag is needed because a title may be empty, so the text itself cannot tell whether
      // one was given.
      if (count != 2 || have_title) {
        return Error(error, line.number, "one title \"TEXT\"");
      }
      result.title = line.tokens[1].text;
      have_title = true;
    } else if (word == "style") {
      uint8_t attribute = 0;
      // The colour starts at token 2, after the word style and the name. A second style of the
      // same name holds for the rows below it.
      size_t pos = 2;
      std::string message;
      if (count < 3 || line.tokens[1].quoted ||
          !ParseAttribute(line.tokens, &pos, &attribute, &message) ||
          pos != count) {
        return Error(error, line.number,
                     message.empty() ? "style NAME COLOUR" : message);
      }
      styles[line.tokens[1].text] = attribute;
    } else if (word == "chapter") {
      if (count != 2) return Error(error, line.number, "chapter \"TITLE\"");
      if (chapters.size() + 1 >= 65535) {
        return Error(error, line.number, "too many chapters");
      }
      // A chapter starts at the next page to be added: after 4 pages its first page is 5.
      chapters.push_back(
          {line.tokens[1].text, static_cast<uint16_t>(pages.size() + 1)});
    } else if (word == "page") {
      if (count > 2) return Error(error, line.number, "page [\"TITLE\"]");
      // At most 65534 pages pass, so a chapter after the last one starts at page 65535 at the
      // most, which still fits the 16-bit page number.
      if (pages.size() + 1 >= 65535) {
        return Error(error, line.number, "too many pages");
      }
      PageSource page;
      if (count == 2) page.title = line.tokens[1].text;
      pages.push_back(std::move(page));
      result.pages.emplace_back();
    } else if (word == "index") {
      if (!need_page(line)) return false;
      if (count != 2) return Error(error, line.number, "index \"ENTRY\"");
      const std::string& entry = line.tokens[1].text;
      if (!UsableIndexEntry(entry)) {
        return Error(error, line.number,
                     "an index entry begins with a capital letter or a digit "
                     "and holds no comma");
      }
      pages.back().index_entries.push_back(entry);
      index_line = line.number;
    } else if (word == "see" || word == "see-line") {
      if (!need_page(line)) return false;
      // The joined text in the page doubles as the mark that a see or see-line was given.
      std::string& target = result.pages.back().cross_references;
      if (!target.empty()) {
        return Error(error, line.number, "the page already has its see line");
      }
      if (word == "see-line") {
        if (count != 2) return Error(error, line.number, "see-line \"TEXT\"");
        // The raw form is taken as written: its parts are neither checked for length nor looked up
        // in the index.
        target = line.tokens[1].text;
      } else {
        if (count < 2 || count - 1 > mf::kMaxCrossReferences) {
          return Error(error, line.number,
                       "see \"TOPIC\" ... (1 to 23 topics)");
        }
        for (size_t t = 1; t < count; ++t) {
          const std::string& part = line.tokens[t].text;
          // The bar separates the topics in the stored line, so a topic cannot contain it.
          if (part.empty() || part.size() > mf::kCrossReferenceCapacity ||
              part.find('|') != std::string::npos) {
            return Error(error, line.number,
                         "a cross reference has 1 to 40 characters and no |");
          }
          references.push_back({line.number, part});
          if (t > 1) target += '|';
          target += part;
        }
      }
      // The limits per topic do not ensure this: 23 topics of 40 characters with 22 bars make 942
      // bytes.
      if (target.size() > mf::kTextCapacity) {
        return Error(error, line.number, "the see line has over 255 bytes");
      }
    } else if (word == "overview" && count == 1) {
      if (explicit_overview) return Error(error, line.number, "given twice");
      explicit_overview.emplace();
      ++i;
      bool closed = false;
      while (i < lines.size()) {
        // The index moves on as the line is fetched, so after "end" it is already at the next
        // line, and the continue below skips the usual step.
        const SourceLine& entry = lines[i++];
        if (entry.kind == SourceLine::Kind::kDirective &&
            entry.tokens.size() == 1 && entry.tokens[0].text == "end") {
          closed = true;
          break;
        }
        if (entry.kind != SourceLine::Kind::kDirective ||
            entry.tokens.size() != 4 || entry.tokens[0].text != "entry") {
          return Error(error, entry.number,
                       "entry \"CHAPTER\" \"TITLE\" \"PAGE\"");
        }
        // The three texts are stored as given; the page need not be a number, so that an unusual
        // overview can be kept as it was.
        explicit_overview->push_back({entry.tokens[1].text,
                                      entry.tokens[2].text,
                                      entry.tokens[3].text});
      }
      if (!closed) return Error(error, line.number, "the overview has no end");
      continue;
    } else if (word == "index-lines" && count == 1) {
      if (explicit_index) return Error(error, line.number, "given twice");
      explicit_index.emplace();
      ++i;
      bool closed = false;
      while (i < lines.size()) {
        const SourceLine& entry = lines[i++];
        if (entry.kind == SourceLine::Kind::kDirective &&
            entry.tokens.size() == 1 && entry.tokens[0].text == "end") {
          closed = true;
          break;
        }
        std::string text;
        // These rows carry the same markup as page lines, using the styles defined so far.
        // ExpandMarkup has set its own error, so the branch below adds a message only for a line
        // of the wrong kind.
        if (entry.kind != SourceLine::Kind::kRow ||
            !ExpandMarkup(entry.row, styles, entry.number, &text, error)) {
          if (entry.kind != SourceLine::Kind::kRow) {
            return Error(error, entry.number, "index lines begin with |");
          }
          return false;
        }
        explicit_index->push_back(std::move(text));
      }
      if (!closed) return Error(error, line.number, "the index has no end");
      continue;
    } else {
      return Error(error, line.number,
                   "unknown directive \"" + Cp437ToUtf8(word) +
                       "\" in a manual");
    }
    ++i;
  }
  if (explicit_index && index_line != 0) {
    return Error(error, index_line,
                 "index entries and an index-lines block cannot be mixed");
  }
  // An index-lines block leaves no entries to look up, so with one the references are accepted
  // unchecked.
  if (!explicit_index) {
    for (const PendingSee& reference : references) {
      if (!StartsWithEntry(reference.part, pages)) {
        return Error(error, reference.line,
                     "the cross reference \"" + Cp437ToUtf8(reference.part) +
                         "\" leads to no index entry");
      }
    }
  }
  for (const Chapter& chapter : chapters) {
    result.chapter_first_pages.push_back(chapter.first_page);
  }
  result.overview =
      explicit_overview ? *explicit_overview : BuildOverview(chapters, pages);
  result.index = explicit_index ? *explicit_index : BuildIndex(pages);
  // An index line is put together from many pages, so no single source line can be named and 0 is
  // reported.
  for (const std::string& line : result.index) {
    if (line.size() > mf::kTextCapacity) {
      return Error(error, 0, "an index line has over 255 bytes");
    }
  }
  *image = std::move(result);
  return true;
}

std::string DecompileManualFile(const mf::ManualImage& image) {
  const size_t page_count = image.pages.size();
  const auto& starts = image.chapter_first_pages;
  // Titles of chapters and pages, as far as the overview tells them.
  std::vector<Chapter> chapters;
  // The image gives the first pages but not the chapter titles, which the loop over the overview
  // fills in.
  for (uint16_t first : starts) chapters.push_back({"", first});
  std::vector<PageSource> pages(page_count);
  std::vector<bool> chapter_named(chapters.size(), false);
  for (const mf::OverviewEntry& entry : image.overview) {
    long chapter = 0;
    long page = 0;
    // An entry that does not fit is skipped here. The rebuilt overview then differs from the
    // stored one, and the stored one is written in full.
    if (!ParseNumber(entry.chapter, 0, 65535, &chapter) ||
        !ParseNumber(entry.page, 1, static_cast<long>(page_count) + 1,
                     &page)) {
      continue;
    }
    // The first entry without indent at a chapter's own first page names that chapter; an entry
    // that fails this test is taken as the title of its page.
    if (chapter >= 1 && static_cast<size_t>(chapter) <= chapters.size() &&
        !chapter_named[chapter - 1] &&
        chapters[chapter - 1].first_page == page &&
        entry.title.compare(0, 2, "  ") != 0) {
      chapters[chapter - 1].title = entry.title;
      chapter_named[chapter - 1] = true;
    } else if (static_cast<size_t>(page) <= page_count) {
      const bool indented = entry.title.compare(0, 2, "  ") == 0;
      // Removes the two blanks BuildOverview will add again. Ahead of the first chapter nothing is
      // added, so leading blanks there belong to the title.
      pages[page - 1].title =
          chapter == 0 ? entry.title
                       : (indented ? entry.title.substr(2) : entry.title);
    }
  }
  // Whatever was read wrongly above shows up here, since the rebuilt list has to equal the stored
  // one exactly.
  const bool overview_implicit =
      BuildOverview(chapters, pages) == image.overview;
  // Index entries per page, when the index reads back from them.
  std::vector<PageSource> indexed = pages;
  bool index_implicit = true;
  for (const std::string& line : image.index) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos || comma == 0) {
      index_implicit = false;
      break;
    }
    const std::string entry = line.substr(0, comma);
    if (!UsableIndexEntry(entry)) {
      index_implicit = false;
      break;
    }
    size_t start = comma + 1;
    // The test includes the end of the line, so that an empty piece after a final comma reaches
    // ParseNumber and does not pass unnoticed.
    while (start <= line.size()) {
      size_t end = line.find(',', start);
      if (end == std::string::npos) end = line.size();
      long page = 0;
      if (!ParseNumber(line.substr(start, end - start), 1,
                       static_cast<long>(page_count), &page)) {
        index_implicit = false;
        break;
      }
      indexed[page - 1].index_entries.push_back(entry);
      start = end + 1;
    }
    // The break on a bad page number leaves just the inner loop, so the outer one has to be left
    // here.
    if (!index_implicit) break;
  }
  // Catches what reads well but would be built otherwise, such as pages out of order:
  // "Welcome,7,3" would come back as "Welcome,3,7".
  if (index_implicit && BuildIndex(indexed) != image.index) {
    index_implicit = false;
  }
  // Drops the entries gathered before the failure, so that none of them is used together with the
  // raw index.
  if (!index_implicit) indexed = pages;

  std::string out = "manual\n";
  out += "title " + Quote(image.title) + "\n";
  size_t next_chapter = 0;
  // Writes the chapters that begin at this page ahead of it, because compiling gives a chapter the
  // number of the page that follows.
  const auto write_chapters_at = [&](size_t page) {
    while (next_chapter < chapters.size() &&
           chapters[next_chapter].first_page == page) {
      out += "\nchapter " + Quote(chapters[next_chapter].title) + "\n";
      ++next_chapter;
    }
  };
  for (size_t p = 1; p <= page_count; ++p) {
    write_chapters_at(p);
    const mf::ManualPage& page = image.pages[p - 1];
    out += "page";
    if (pages[p - 1].title) out += " " + Quote(*pages[p - 1].title);
    out += "\n";
    if (index_implicit) {
      for (const std::string& entry : indexed[p - 1].index_entries) {
        out += "  index " + Quote(entry) + "\n";
      }
    }
    if (!page.cross_references.empty()) {
      // The see form when each part is a usable topic, else the raw line.
      std::vector<std::string> parts;
      size_t start = 0;
      // Splits at the bars. There is at least one part, and two bars side by side give an empty
      // one, which rules out the see form.
      while (true) {
        const size_t bar = page.cross_references.find('|', start);
        parts.push_back(page.cross_references.substr(
            start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
      }
      // The same limits as for see in CompileManualSource, including the lookup in the index, so
      // that the source written here is accepted again.
      bool usable = parts.size() <= mf::kMaxCrossReferences;
      for (const std::string& part : parts) {
        if (part.empty() || part.size() > mf::kCrossReferenceCapacity ||
            (index_implicit && !StartsWithEntry(part, indexed))) {
          usable = false;
        }
      }
      // With a raw index the page has no entries a reader could follow, so the stored line is
      // written as it is.
      if (!index_implicit) usable = false;
      if (usable) {
        out += "  see";
        for (const std::string& part : parts) out += " " + Quote(part);
        out += "\n";
      } else {
        out += "  see-line " + Quote(page.cross_references) + "\n";
      }
    }
    for (const std::string& line : page.lines) {
      out += "  |" + MarkupOf(line) + "\n";
    }
  }
  // Chapters that begin after the last page have no page line to stand before, so they are written
  // here.
  write_chapters_at(page_count + 1);
  for (; next_chapter < chapters.size(); ++next_chapter) {
    out += "\nchapter " + Quote(chapters[next_chapter].title) + "\n";
  }
  if (!overview_implicit) {
    out += "\noverview\n";
    for (const mf::OverviewEntry& entry : image.overview) {
      out += "  entry " + Quote(entry.chapter) + " " + Quote(entry.title) +
             " " + Quote(entry.page) + "\n";
    }
    out += "end\n";
  }
  if (!index_implicit) {
    // The lines go through MarkupOf, as the compiler expands them like page rows.
    out += "\nindex-lines\n";
    for (const std::string& line : image.index) {
      out += "  |" + MarkupOf(line) + "\n";
    }
    out += "end\n";
  }
  return out;
}

}  // namespace zr::zrc

/*
 * Checks the CSV reader, writer and text conversion on data held in memory. ReadAll gives a reader
 * its input whole; its result is tested directly and is also the yardstick for reading the same
 * text in small pieces. The writer's output goes through StringSink and back through the reader,
 * and the code page tests end with a trip there and back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

#include "apps/catalogue/csv/csv_reader.h"
#include "apps/catalogue/csv/csv_text.h"
#include "apps/catalogue/csv/csv_writer.h"

namespace zr::catalogue::csv {
namespace {

// Records read before an error are still returned. *error is written only on failure, as "line:
// message", so an empty string afterwards means the input was read to its end; *lines is appended
// to, not cleared.
std::vector<std::vector<std::string>> ReadAll(const std::string& text, std::vector<int64_t>* lines,
                                              std::string* error = nullptr) {
  StringSource source(text);
  CsvReader reader(&source);
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> fields;
  while (true) {
    const CsvReader::Status s = reader.Next(&fields);
    if (s == CsvReader::Status::kEnd) break;
    if (s == CsvReader::Status::kError) {
      if (error) *error = std::to_string(reader.error_line()) + ": " + reader.error();
      break;
    }
    records.push_back(fields);
    if (lines) lines->push_back(reader.record_line());
  }
  return records;
}

TEST(CsvReader, ReadsQuotedFieldsLineBreaksAndLineNumbers) {
  std::vector<int64_t> lines;
  const auto r = ReadAll(
      "\xEF\xBB\xBFTYPE,MEMO\r\n"
      "plain,\"two\r\nlines\"\r\n"
      "\"with \"\"quotes\"\", and comma\",\n"
      "\n"
      "lone,cr\rlast,\"\"",
      &lines);
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[0], (std::vector<std::string>{"TYPE", "MEMO"}));
  EXPECT_EQ(r[1], (std::vector<std::string>{"plain", "two\r\nlines"}));
  EXPECT_EQ(r[2], (std::vector<std::string>{"with \"quotes\", and comma", ""}));
  EXPECT_EQ(r[3], (std::vector<std::string>{""})) << "an empty line is one empty field";
  EXPECT_EQ(r[4], (std::vector<std::string>{"lone", "cr"}));
  EXPECT_EQ(r[5], (std::vector<std::string>{"last", ""}));
  EXPECT_EQ(lines, (std::vector<int64_t>{1, 2, 4, 5, 6, 7}));
}

// An unclosed quote is reported on the line where it opened, not where the input ran out. 70000
// characters pass the limit of 64 * 1024 = 65536, and 2000 commas make 2001 fields against a limit
// of 1024.
TEST(CsvReader, MalformedInputIsAnErrorWithItsLine) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"a,b\n\"open\nstill open\n", "2: quoted field not closed (opened on line 2)"},
      {"a,b\n\"closed\"x,y\n", "2: text after the closing quote of a field"},
      {"a\nb\n\"" + std::string(70000, 'z') + "\"\n",
       "3: field longer than 65536 bytes (opened on line 3)"},
      {std::string(2000, ','), "1: more than 1024 fields in a record"},
  };
  for (const Case& c : cases) {
    std::string error;
    ReadAll(c.text, nullptr, &error);
    EXPECT_EQ(error, c.error);
  }
}

TEST(CsvReader, RecordsSplitAcrossReadsReadTheSame) {
  const std::string texts[] = {
      "\xEF\xBB\xBFTYPE,MEMO\r\nplain,\"two\r\nlines\"\r\n\"with \"\"quotes\"\", and "
      "comma\",\n\n\"\r\",\"a\"\"\r\"\"\nb\"\rlone,cr\rlast,\"\"",
      "a,b,\r\n\r\n,\n\"x\"\"\"",
      "a,b\n\"open\nstill open\n",
      "a,b\n\"closed\"x,y\n",
      "\xEF\xBB",
  };
  // The texts put the difficult places at a refill: a CR whose LF may follow, a quote that may be
  // the first of a pair, a closing quote at the very end, and a byte-order mark cut off after two
  // of its three bytes.
  for (const std::string& text : texts) {
    std::vector<int64_t> whole_lines;
    std::string whole_error;
    const auto whole = ReadAll(text, &whole_lines, &whole_error);
    // The steps give first buffer sizes of 5, 6, 7, 9 and 12 bytes, so growth and refills fall at
    // different places in the same text.
    for (size_t step : {1, 2, 3, 5, 8}) {
      StringSource source(text, step);
      // A buffer of a few bytes grows for the records that do not fit it.
      CsvReader reader(&source, CsvReader::kDefaultFieldLimit,
                       CsvReader::kDefaultFieldCountLimit, 4 + step);
      std::vector<std::vector<std::string>> records;
      std::vector<int64_t> lines;
      std::string error;
      std::vector<std::string_view> fields;
      while (true) {
        const CsvReader::Status st = reader.Next(&fields);
        if (st == CsvReader::Status::kEnd) break;
        if (st == CsvReader::Status::kError) {
          error = std::to_string(reader.error_line()) + ": " + reader.error();
          break;
        }
        records.emplace_back(fields.begin(), fields.end());
        lines.push_back(reader.record_line());
      }
      EXPECT_EQ(records, whole) << "step " << step << " of " << text;
      EXPECT_EQ(lines, whole_lines) << "step " << step;
      EXPECT_EQ(error, whole_error) << "step " << step;
      // The count includes the byte-order mark, quotes and line breaks. After an error the reader
      // has stopped early, so the size of the text says nothing about it.
      if (error.empty()) {
        EXPECT_EQ(reader.bytes_read(), static_cast<int64_t>(text.size()));
      }
    }
  }
  // What the reads give, whole: doubled quotes with line breaks between
  // them, lines counted through them.
  std::vector<int64_t> lines;
  const auto r = ReadAll(texts[0], &lines);
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[4], (std::vector<std::string>{"\r", "a\"\r\"\nb"}));
  EXPECT_EQ(lines, (std::vector<int64_t>{1, 2, 4, 5, 6, 10, 11}));
  EXPECT_EQ(ReadAll(texts[1], nullptr),
            (std::vector<std::vector<std::string>>{{"a", "b", ""}, {""}, {"", ""}, {"x\""}}));
  // A record larger than the reader's buffer (a megabyte) makes it grow.
  std::vector<std::string> wide;
  std::string text;
  for (int i = 0; i < 40; ++i) {
    wide.push_back(std::string(60000, static_cast<char>('a' + i % 26)));
    // Each field ends in three quotes: a doubled one that belongs to the value and the closing
    // one. At 60001 characters a value stays under the field limit, while the 40 fields together
    // take about 2.4 million bytes, more than twice the default buffer.
    text += (i ? ",\"" : "\"") + wide.back() + "\"\"\"";
    wide.back() += '"';
  }
  const auto big = ReadAll("x\n" + text + "\nend", &lines);
  ASSERT_EQ(big.size(), 3u);
  EXPECT_EQ(big[1], wide);
  EXPECT_EQ(big[2], std::vector<std::string>{"end"});
}

TEST(CsvWriter, QuotesOnlyWhatNeedsItAndReadsBack) {
  StringSink sink;
  {
    // The inner scope matters: these few bytes are far below the 65536 at which the writer flushes
    // by itself, so they reach the sink only when its destructor runs.
    CsvWriter w(&sink);
    const std::vector<std::string> rec1 = {"plain", "a,b", "say \"hi\"", "two\nlines", " lead", ""};
    const std::vector<std::string> rec2 = {"x"};
    w.WriteRecord(rec1);
    w.WriteRecord(rec2);
  }
  // The empty last field is written without quotes and shows only as the comma before CR LF.
  EXPECT_EQ(sink.text, "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\" lead\",\r\nx\r\n");
  const auto back = ReadAll(sink.text, nullptr);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0],
            (std::vector<std::string>{"plain", "a,b", "say \"hi\"", "two\nlines", " lead", ""}));
}

TEST(Cp437Text, EncodesExactGlyphsAndRefusesTheRest) {
  const Cp437Encoder enc;
  struct Case {
    std::string utf8;
    bool ok;
    std::string result;  // bytes, or part of the reason
  } cases[] = {
      {"Caf\xC3\xA9 \xC3\x84", true, "Caf\x82 \x8E"},
      {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90", true, "\xDA\xC4\xBF"},  // box drawing
      {"\xC2\xA7 \xE2\x98\xBA", true, "\x15 \x01"},                    // section sign, smiley
      {"\xC2\xA0", true, "\xFF"},
      {"\xCE\xB2", false, "U+03B2 has no code page 437 form"},  // beta is only a look-alike
      {"\xE2\x82\xAC", false, "U+20AC has no code page 437 form"},
      {"tab\there", false, "control character U+0009"},
      {"two\nlines", false, "line break"},
      {"\xC3", false, "invalid UTF-8"},
      {"\xFF", false, "invalid UTF-8"},
  };
  for (const Case& c : cases) {
    std::string out, reason;
    // No look-alike counter is passed, so the conversion is strict.
    const bool ok = enc.Encode(c.utf8, &out, &reason);
    EXPECT_EQ(ok, c.ok) << c.utf8 << " " << reason;
    // The result is compared only when the outcome is the expected one; otherwise the check above
    // has already reported the case.
    if (ok && c.ok) {
      EXPECT_EQ(out, c.result);
    }
    if (!ok && !c.ok) {
      EXPECT_NE(reason.find(c.result), std::string::npos) << reason;
    }
  }
}

TEST(Cp437Text, OneOddCharacterAnywhereInALongValueCounts) {
  // Plain ASCII is copied in runs of eight bytes at a time: a character that
  // is not plain ASCII is found at every place of the run.
  const Cp437Encoder enc;
  const std::string plain = "abcdefghijklmnopqrstuvwx";
  // The odd characters include both sides of each edge of printable ASCII: 0x1F and space, ~ and
  // 0x7F.
  struct Odd {
    std::string utf8;
    std::string cp437;  // empty: refused
  } odds[] = {{"\x01", ""}, {"\x1F", ""}, {"\x7F", ""}, {"\t", ""},
              {"\xC3\xA9", "\x82"}, {"\xC2\xA0", "\xFF"}, {"~", "~"}, {" ", " "}};
  for (const Odd& odd : odds) {
    // With 24 letters around it, the odd character visits every place of three blocks of eight,
    // and at 24 it falls in the tail that is checked byte by byte.
    for (size_t at = 0; at <= plain.size(); ++at) {
      const std::string value = plain.substr(0, at) + odd.utf8 + plain.substr(at);
      std::string out, reason;
      const bool ok = enc.Encode(value, &out, &reason);
      EXPECT_EQ(ok, !odd.cp437.empty()) << at << " " << reason;
      if (ok) {
        EXPECT_EQ(out, plain.substr(0, at) + odd.cp437 + plain.substr(at));
      }
    }
  }
}

// Byte 0 is left out because it becomes a space and would come back as 32; it is checked by itself
// at the end. The trip also shows that no two of the other bytes share a code point, since the
// encoder could return only one of them.
TEST(Cp437Text, EveryByteButZeroRoundTrips) {
  const Cp437Encoder enc;
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string utf8;
  AppendCp437AsUtf8(all, &utf8);
  std::string back, reason;
  ASSERT_TRUE(enc.Encode(utf8, &back, &reason)) << reason;
  EXPECT_EQ(back, all);
  utf8.clear();
  AppendCp437AsUtf8(std::string(1, '\0'), &utf8);
  EXPECT_EQ(utf8, " ");
}

}  // namespace
}  // namespace zr::catalogue::csv

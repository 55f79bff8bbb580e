#include "apps/catalogue/csv/row_pipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/catalogue/keys.h"

namespace zr::catalogue::csv {
namespace {

// Rows converted on several threads come out in file order, each with its
// line, its values and its keys, and a bad row or a file that cannot be
// read on is reported at its place after every row before it.
TEST(RowPipeline, RowsComeInFileOrderFromSeveralConverters) {
  std::string text = "TYPE_OF_ITEM,SOURCE_MFR,MEMO\n";
  int64_t line = 2;
  std::vector<int64_t> lines;
  for (int i = 0; i < 5000; ++i) {
    lines.push_back(line);
    if (i == 3333) {
      text += "bad,\x01,\n";  // a control character
    } else if (i % 7 == 0) {
      text += "type " + std::to_string(i) + ",maker,\"memo\non two lines\"\n";
      ++line;
    } else {
      text += "type " + std::to_string(i) + ",caf\xC3\xA9 " + std::to_string(i % 10) + ",\n";
    }
    ++line;
    if (i % 1000 == 999) {
      text += "\n";  // blank lines are no rows
      ++line;
    }
  }
  const int64_t broken_line = line;
  text += "\"not closed\n";
  for (int converters : {1, 3}) {
    SCOPED_TRACE(converters);
    StringSource source(text);
    CsvReader reader(&source);
    std::vector<std::string> header;
    ASSERT_EQ(reader.Next(&header), CsvReader::Status::kRecord);
    ColumnMap columns;
    std::string reason;
    ASSERT_TRUE(columns.Read(header, &reason));
    RowPipeline pipeline(reader, columns, false, converters);
    size_t n = 0;
    bool failed = false;
    int64_t error_line = 0;
    while (true) {
      RowBatch* batch = pipeline.Take();
      for (size_t i = 0; i < batch->count; ++i, ++n) {
        const ConvertedRow& row = batch->rows[i];
        ASSERT_LT(n, lines.size());
        EXPECT_EQ(row.line, lines[n]);
        if (n == 3333) {
          EXPECT_FALSE(row.ok);
          EXPECT_EQ(row.column, "SOURCE_MFR");
          continue;
        }
        ASSERT_TRUE(row.ok) << n << ": " << row.reason;
        EXPECT_EQ(row.keys[0], BuildKey(row.record, 1));
        EXPECT_EQ(row.keys[1], BuildKey(row.record, 2));
        EXPECT_EQ(row.keys[0].substr(0, 5 + std::to_string(n).size()),
                  "TYPE " + std::to_string(n));
        EXPECT_EQ(row.memo.text_length() > 0, n % 7 == 0);
      }
      const bool end = batch->end;
      failed = batch->failed;
      error_line = batch->error_line;
      pipeline.Release(batch);
      if (end) break;
    }
    EXPECT_EQ(n, lines.size());
    EXPECT_TRUE(failed);
    EXPECT_EQ(error_line, broken_line);
  }
}

}  // namespace
}  // namespace zr::catalogue::csv

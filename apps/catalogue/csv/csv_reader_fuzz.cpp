// Any bytes read as a CSV file: the reader never reads outside its buffer,
// keeps within its limits, and reads the same records, lines and errors
// whether the bytes come at once into a buffer that holds them all or a few
// at a time into a small buffer that must grow (the first byte of the input
// sets how few and how small), so that records split across refills and
// growth read alike.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "apps/catalogue/csv/csv_reader.h"

namespace {

using zr::catalogue::csv::CsvReader;
using zr::catalogue::csv::StringSource;

struct Outcome {
  std::vector<std::vector<std::string>> records;
  std::vector<int64_t> lines;
  std::string error;
  int64_t error_line = 0;
  int64_t bytes = 0;
};

Outcome ReadAll(std::string_view text, size_t step, size_t buffer) {
  StringSource source(std::string(text), step);
  CsvReader reader(&source, 300, 16, buffer);  // small limits, so that inputs reach them
  Outcome out;
  std::vector<std::string_view> fields;
  for (int n = 0; n < 100000; ++n) {
    const CsvReader::Status s = reader.Next(&fields);
    if (s == CsvReader::Status::kEnd) break;
    if (s == CsvReader::Status::kError) {
      out.error = reader.error();
      out.error_line = reader.error_line();
      break;
    }
    if (fields.size() > 16) std::abort();
    for (const std::string_view f : fields) {
      if (f.size() > 300) std::abort();
    }
    out.records.emplace_back(fields.begin(), fields.end());
    out.lines.push_back(reader.record_line());
  }
  out.bytes = reader.bytes_read();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t step = 1 + data[0] % 13;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const Outcome whole = ReadAll(text, text.size() + 1, text.size() + 4);
  // A small buffer that has to grow for longer records.
  const Outcome chunked = ReadAll(text, step, 4 + data[0] % 29);
  if (whole.records != chunked.records || whole.lines != chunked.lines ||
      whole.error != chunked.error || whole.error_line != chunked.error_line) {
    std::abort();
  }
  if (whole.error.empty() && whole.bytes != static_cast<int64_t>(text.size())) std::abort();
  return 0;
}

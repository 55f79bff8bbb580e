// Writing CSV (RFC 4180): fields separated by commas, records ended by CR LF.
// A field is quoted when it holds a comma, a double quote, a line break, or
// leading or trailing spaces (which some readers drop); quotes inside are
// doubled.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zr::catalogue::csv {

// Where the writer's bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all n bytes; false on failure.
  virtual bool Write(const char* data, size_t n) = 0;
};

// Bytes kept in memory (tests, small outputs), the twin of StringSource.
class StringSink final : public ByteSink {
 public:
  bool Write(const char* data, size_t n) override {
    text.append(data, n);
    return true;
  }
  std::string text;
};

class CsvWriter {
 public:
  explicit CsvWriter(ByteSink* sink) : sink_(sink) {}
  ~CsvWriter() { Flush(); }
  CsvWriter(const CsvWriter&) = delete;
  CsvWriter& operator=(const CsvWriter&) = delete;

  void WriteRecord(std::span<const std::string> fields);
  // Hands buffered bytes to the sink; false when the sink failed (now or
  // earlier).
  bool Flush();
  bool ok() const { return ok_; }

 private:
  void AppendField(std::string_view field);

  ByteSink* sink_;
  std::string buffer_;
  bool ok_ = true;
};

}  // namespace zr::catalogue::csv

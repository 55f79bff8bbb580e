// Reading CSV (RFC 4180) one record at a time.
//
// Fields are separated by commas and records by line breaks (CR LF, LF or a
// lone CR). A field that begins with a double quote runs to the matching
// closing quote and may hold commas, line breaks and doubled quotes ("" for
// one "); its line breaks are kept as they are in the file. A quote inside an
// unquoted field is an ordinary character. A UTF-8 byte-order mark at the
// start of the file is skipped.
//
// Memory stays bounded whatever the input: a field longer than the field
// limit or a record with more fields than the field-count limit is an error
// (an unclosed quote shows up this way instead of swallowing the file).
//
// The reader scans a large buffer for the bytes that matter (separators,
// quotes, line breaks) and hands out the fields of a record as views: into
// the buffer itself, or, for a quoted field with doubled quotes, into a
// scratch area. Once the buffer and the scratch area have grown to the
// largest record, reading allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/file.h"

namespace zr::catalogue::csv {

// Where the reader's bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to n bytes into buffer. Returns the count, 0 at the end, or -1
  // on a read error.
  virtual int64_t Read(char* buffer, size_t n) = 0;
};

// A whole file read from its start.
class FileSource final : public ByteSource {
 public:
  // Opens path for reading; error() is the system's error number (0: open).
  explicit FileSource(const std::string& path);
  int error() const { return error_; }
  int64_t size() const { return size_; }
  int64_t Read(char* buffer, size_t n) override;

 private:
  platform::File file_;
  int error_ = 0;
  int64_t size_ = 0;
  int64_t offset_ = 0;
};

// Bytes held in memory (tests, small inputs). step: the most bytes one read
// hands out, so that a test can make records and line breaks fall across
// the reader's refills at every place.
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string text, size_t step = SIZE_MAX)
      : text_(std::move(text)), step_(step) {}
  int64_t Read(char* buffer, size_t n) override;

 private:
  std::string text_;
  size_t step_;
  size_t offset_ = 0;
};

class CsvReader {
 public:
  enum class Status { kRecord, kEnd, kError };

  static constexpr size_t kDefaultFieldLimit = 64 * 1024;
  static constexpr size_t kDefaultFieldCountLimit = 1024;

  static constexpr size_t kDefaultBufferBytes = size_t{1} << 20;

  // buffer_bytes: the buffer's first size (it grows for a larger record).
  explicit CsvReader(ByteSource* source, size_t field_limit = kDefaultFieldLimit,
                     size_t field_count_limit = kDefaultFieldCountLimit,
                     size_t buffer_bytes = kDefaultBufferBytes);

  // Reads the next record into *fields (resized to its field count; an empty
  // line gives one empty field). kEnd after the last record; kError with
  // error() and error_line() set, after which the reader stays at kError.
  Status Next(std::vector<std::string>* fields);
  // The same, with the fields as views that stay valid until the next call.
  Status Next(std::vector<std::string_view>* fields);

  // Line (from 1) on which the record last returned begins.
  int64_t record_line() const { return record_line_; }
  const std::string& error() const { return error_; }
  int64_t error_line() const { return error_line_; }
  // Bytes consumed so far.
  int64_t bytes_read() const { return consumed_; }

 private:
  // Where a field of the record being read lies: in the buffer (from pos_)
  // or in the scratch area.
  struct FieldRef {
    size_t offset;
    size_t length;
    bool scratch;
  };
  enum class Parse { kRecord, kError, kNeedMore };

  // Parses one record from buffer_[pos_, end_) into refs_. kNeedMore when
  // the record may run on past end_ and the input has more.
  Parse ParseRecord();
  // Moves the unread bytes to the front of the buffer (growing it when they
  // fill it) and reads more after them. False at the end of the input.
  bool Refill();
  Status Fail(std::string message, int64_t line);

  ByteSource* source_;
  size_t field_limit_;
  size_t field_count_limit_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;
  bool read_error_ = false;
  bool started_ = false;
  int64_t consumed_ = 0;
  int64_t line_ = 1;
  int64_t record_line_ = 0;
  int64_t error_line_ = 0;
  std::string error_;
  bool failed_ = false;
  std::vector<FieldRef> refs_;
  std::string scratch_;
  size_t parsed_end_ = 0;  // where the record parsed last ends
  int64_t parsed_lines_ = 0;  // the line after it
  std::vector<std::string_view> views_;
};

}  // namespace zr::catalogue::csv

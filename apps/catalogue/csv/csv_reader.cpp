#include "apps/catalogue/csv/csv_reader.h"

#include <algorithm>
#include <cstring>

namespace zr::keepsake {

FileSource::FileSource(const std::string& path) {
  error_ = file_.OpenReadOnly(path);
  if (error_ == 0) error_ = file_.Size(&size_);
}

int64_t FileSource::Read(char* buffer, size_t n) {
  if (error_ != 0) return -1;
  const int64_t left = size_ - offset_;
  if (left <= 0) return 0;
  const size_t take = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(n)));
  if (file_.ReadAt(offset_, buffer, take) != 0) return -1;
  offset_ += static_cast<int64_t>(take);
  return static_cast<int64_t>(take);
}

int64_t StringSource::Read(char* buffer, size_t n) {
  const size_t take = std::min(n, text_.size() - offset_);
  std::memcpy(buffer, text_.data() + offset_, take);
  offset_ += take;
  return static_cast<int64_t>(take);
}

CsvReader::CsvReader(ByteSource* source, size_t field_limit, size_t field_count_limit)
    : source_(source),
      field_limit_(field_limit),
      field_count_limit_(field_count_limit),
      buffer_(1 << 20) {}

int CsvReader::Peek() {
  if (pos_ == end_) {
    if (eof_) return read_error_ ? -2 : -1;
    const int64_t n = source_->Read(buffer_.data(), buffer_.size());
    if (n <= 0) {
      eof_ = true;
      read_error_ = n < 0;
      return read_error_ ? -2 : -1;
    }
    pos_ = 0;
    end_ = static_cast<size_t>(n);
  }
  return static_cast<unsigned char>(buffer_[pos_]);
}

int CsvReader::Get() {
  const int c = Peek();
  if (c >= 0) {
    ++pos_;
    ++consumed_;
  }
  return c;
}

CsvReader::Status CsvReader::Fail(std::string message, int64_t line) {
  failed_ = true;
  error_ = std::move(message);
  error_line_ = line;
  return Status::kError;
}

CsvReader::Status CsvReader::Next(std::vector<std::string>* fields) {
  if (failed_) return Status::kError;
  if (!started_) {
    started_ = true;
    // Skip a byte-order mark.
    if (Peek() == 0xEF) {
      Get();
      if (Get() != 0xBB || Get() != 0xBF) return Fail("invalid UTF-8 at the start of the file", 1);
    }
  }
  int c = Peek();
  if (c == -2) return Fail("read error", line_);
  if (c == -1) return Status::kEnd;

  record_line_ = line_;
  size_t count = 0;
  auto next_field = [&]() -> std::string* {
    if (count == fields->size()) fields->emplace_back();
    std::string* f = &(*fields)[count++];
    f->clear();
    return f;
  };
  auto line_end = [&](int ch) {
    // Consumes a line break that starts with ch (already taken).
    if (ch == '\r' && Peek() == '\n') Get();
    ++line_;
  };

  while (true) {
    if (count == field_count_limit_) {
      return Fail("more than " + std::to_string(field_count_limit_) + " fields in a record", line_);
    }
    std::string* field = next_field();
    c = Peek();
    if (c == '"') {
      const int64_t open_line = line_;
      Get();
      while (true) {
        c = Get();
        if (c == -2) return Fail("read error", line_);
        if (c == -1)
          return Fail("quoted field not closed (opened on line " + std::to_string(open_line) + ")",
                      open_line);
        if (c == '"') {
          if (Peek() == '"') {
            Get();
            field->push_back('"');
            continue;
          }
          break;
        }
        if (c == '\n' || (c == '\r' && Peek() != '\n')) ++line_;
        field->push_back(static_cast<char>(c));
        if (field->size() > field_limit_) {
          return Fail("field longer than " + std::to_string(field_limit_) +
                          " bytes (opened on line " + std::to_string(open_line) + ")",
                      open_line);
        }
      }
      c = Get();
      if (c == ',') continue;
      if (c == '\n' || c == '\r') {
        line_end(c);
        break;
      }
      if (c == -1) break;
      if (c == -2) return Fail("read error", line_);
      return Fail("text after the closing quote of a field", line_);
    }
    // Unquoted field.
    while (true) {
      c = Get();
      if (c == ',' || c == '\n' || c == '\r' || c < 0) break;
      field->push_back(static_cast<char>(c));
      if (field->size() > field_limit_) {
        return Fail("field longer than " + std::to_string(field_limit_) + " bytes", line_);
      }
    }
    if (c == ',') continue;
    if (c == -2) return Fail("read error", line_);
    if (c == '\n' || c == '\r') line_end(c);
    break;
  }
  fields->resize(count);
  return Status::kRecord;
}

}  // namespace zr::keepsake

/*
 * Formats records into a memory buffer and passes it to the sink once it reaches 65536 bytes, when
 * Flush is called, or on destruction.
 */
#include "apps/catalogue/csv/csv_writer.h"

namespace zr::catalogue::csv {

void CsvWriter::AppendField(std::string_view field) {
  const bool quote = field.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quote) {
    buffer_.append(field);
    return;
  }
  buffer_.push_back('"');
  for (const char c : field) {
    if (c == '"') buffer_.push_back('"');
    buffer_.push_back(c);
  }
  buffer_.push_back('"');
}

void CsvWriter::WriteRecord(std::span<const std::string> fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) buffer_.push_back(',');
    AppendField(fields[i]);
  }
  buffer_.append("\r\n");
  if (buffer_.size() >= (1 << 16)) Flush();
}

bool CsvWriter::Flush() {
  if (!buffer_.empty()) {
    // After one failed write the sink is not called again; the buffer is still emptied, so it
    // cannot grow without end.
    if (ok_ && !sink_->Write(buffer_.data(), buffer_.size())) ok_ = false;
    buffer_.clear();
  }
  return ok_;
}

}  // namespace zr::catalogue::csv

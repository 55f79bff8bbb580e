/*
 * Splits a byte source into CSV records, one for each call of Next. ParseRecord works on the bytes
 * held in buffer_; when the record is not complete there, Refill adds bytes and the record is
 * parsed again from its start. Fields are kept as offsets until the record is whole and then
 * become views into buffer_ or scratch_, which hold only until the next call. An error is final:
 * later calls of Next return kError again.
 */
#include "apps/catalogue/csv/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zr::catalogue::csv {

// The size is taken once, so bytes added to the file later are not read. If opening or sizing
// fails, error_ stays set and Read gives -1.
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
  // step_ caps what one call hands out, so a text can arrive in pieces that cut a record anywhere.
  // At the end of the text take is 0, which Refill treats as the end of the input.
  const size_t take = std::min({n, step_, text_.size() - offset_});
  std::memcpy(buffer, text_.data() + offset_, take);
  offset_ += take;
  return static_cast<int64_t>(take);
}

// The buffer gets at least 4 bytes whatever is asked for, because Refill grows it by doubling and
// a size of 0 would stay 0.
CsvReader::CsvReader(ByteSource* source, size_t field_limit, size_t field_count_limit,
                     size_t buffer_bytes)
    : source_(source),
      field_limit_(field_limit),
      field_count_limit_(field_count_limit),
      buffer_(std::max<size_t>(buffer_bytes, 4)) {}

namespace {

// True for the bytes that end an unquoted field.
constexpr std::array<bool, 256> MakeStops() {
  std::array<bool, 256> stops{};
  stops[','] = true;
  stops['\n'] = true;
  stops['\r'] = true;
  return stops;
}
// A quote is not a stop, so one inside an unquoted field is plain text: a"b is a field of three
// characters.
constexpr std::array<bool, 256> kStops = MakeStops();

// Line breaks inside [p, e): LF, CR LF and a lone CR each count once (a CR
// at e - 1 counts as lone: the caller knows what follows).
int64_t CountLines(const char* p, const char* e) {
  int64_t n = 0;
  for (;;) {
    const void* lf = std::memchr(p, '\n', static_cast<size_t>(e - p));
    const char* until = lf ? static_cast<const char*>(lf) : e;
    // Lone CRs before the next LF (a CR right before it is part of CR LF).
    for (const char* q = p; q < until; ++q) {
      if (*q == '\r' && q + 1 != until) ++n;
    }
    if (!lf) {
      // The loop above passes over a CR in the last place as if an LF followed; with none there,
      // it is counted here.
      if (until > p && until[-1] == '\r') ++n;
      return n;
    }
    ++n;
    p = until + 1;
  }
}

}  // namespace

// Moves the unread bytes to the front and reads once behind them, so pointers into buffer_ are no
// longer good afterwards. True means bytes were added; read_error_ tells a failed read from the
// plain end.
bool CsvReader::Refill() {
  if (eof_) return false;
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  // Still full after the move means one unfinished record fills the buffer. The limits in
  // ParseRecord on field length and field count keep this doubling bounded.
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  const int64_t n = source_->Read(buffer_.data() + end_, buffer_.size() - end_);
  if (n <= 0) {
    eof_ = true;
    read_error_ = n < 0;
    return false;
  }
  end_ += static_cast<size_t>(n);
  return true;
}

CsvReader::Status CsvReader::Fail(std::string message, int64_t line) {
  failed_ = true;
  error_ = std::move(message);
  error_line_ = line;
  return Status::kError;
}

// Leaves pos_ and line_ alone and puts its results in refs_, scratch_, parsed_end_ and
// parsed_lines_, which Next takes over on kRecord. That is why the parse can simply start over
// after kNeedMore.
CsvReader::Parse CsvReader::ParseRecord() {
  const char* const base = buffer_.data();
  const char* p = base + pos_;
  const char* const e = base + end_;
  // Once eof_ is set, the end of the buffer may end a record; until then it only means that more
  // bytes are needed.
  const bool final = eof_;
  int64_t lines = line_;
  refs_.clear();
  scratch_.clear();
  auto fail = [&](std::string message, int64_t line) {
    Fail(std::move(message), line);
    return Parse::kError;
  };
  auto field_too_long = [&](int64_t line, bool quoted) {
    std::string text = "field longer than " + std::to_string(field_limit_) + " bytes";
    if (quoted) text += " (opened on line " + std::to_string(line) + ")";
    return fail(std::move(text), line);
  };
  auto done = [&](const char* at) {
    parsed_end_ = static_cast<size_t>(at - base);
    parsed_lines_ = lines;
    return Parse::kRecord;
  };
  // Ends the record at a line break that starts at q; p is past it after.
  // kNeedMore when a CR is the last byte so far.
  while (true) {
    // Tested before each field starts. With a limit of 3, "a,b,c" passes and "a,b,c," fails, since
    // its last comma opens a fourth field.
    if (refs_.size() == field_count_limit_) {
      return fail("more than " + std::to_string(field_count_limit_) + " fields in a record",
                  lines);
    }
    if (p == e) {
      if (!final) return Parse::kNeedMore;
      refs_.push_back({0, 0, false});  // an empty last field at the end of the input
      return done(p);
    }
    if (*p != '"') {
      // Unquoted: up to the next comma or line break.
      const char* q = p;
      while (q < e && !kStops[static_cast<unsigned char>(*q)]) ++q;
      const size_t length = static_cast<size_t>(q - p);
      if (length > field_limit_) return field_too_long(lines, false);
      if (q == e && !final) return Parse::kNeedMore;
      refs_.push_back({static_cast<size_t>(p - base) - pos_, length, false});
      if (q == e) return done(q);
      if (*q == ',') {
        p = q + 1;
        continue;
      }
      if (*q == '\r') {
        // This CR may be the first half of a CR LF. Ending the record now would leave the LF to be
        // read as an empty record.
        if (q + 1 == e && !final) return Parse::kNeedMore;
        if (q + 1 < e && q[1] == '\n') ++q;
      }
      ++lines;
      return done(q + 1);
    }
    // Quoted: up to the quote that is not doubled.
    const int64_t open_line = lines;
    const char* segment = p + 1;
    size_t length = 0;
    bool escaped = false;
    size_t scratch_start = scratch_.size();
    while (true) {
      const void* found = std::memchr(segment, '"', static_cast<size_t>(e - segment));
      const char* q = found ? static_cast<const char*>(found) : e;
      length += static_cast<size_t>(q - segment);
      if (length > field_limit_) return field_too_long(open_line, true);
      if (q == e) {
        if (!final) return Parse::kNeedMore;
        return fail("quoted field not closed (opened on line " + std::to_string(open_line) + ")",
                    open_line);
      }
      // A quote in the last place may close the field or be the first of a doubled pair; only the
      // next byte can tell.
      if (q + 1 == e && !final) return Parse::kNeedMore;
      lines += CountLines(segment, q);
      if (q + 1 < e && q[1] == '"') {
        // A doubled quote stands for one quote: the text so far goes to the
        // scratch area with it.
        if (!escaped) {
          escaped = true;
          scratch_start = scratch_.size();
        }
        // The first quote of the pair is copied along with the text. For "a""b" this appends a"
        // and the closing step appends b, giving the value a"b with length 3.
        scratch_.append(segment, static_cast<size_t>(q + 1 - segment));
        ++length;
        if (length > field_limit_) return field_too_long(open_line, true);
        segment = q + 2;
        continue;
      }
      if (escaped) {
        scratch_.append(segment, static_cast<size_t>(q - segment));
        refs_.push_back({scratch_start, scratch_.size() - scratch_start, true});
      } else {
        refs_.push_back({static_cast<size_t>(segment - base) - pos_, length, false});
      }
      p = q + 1;
      break;
    }
    if (p == e) return done(p);  // final: more input was looked for above
    if (*p == ',') {
      ++p;
      continue;
    }
    if (*p == '\n' || *p == '\r') {
      if (*p == '\r') {
        if (p + 1 == e && !final) return Parse::kNeedMore;
        if (p + 1 < e && p[1] == '\n') ++p;
      }
      ++lines;
      return done(p + 1);
    }
    // Even a space between the closing quote and the comma is refused.
    return fail("text after the closing quote of a field", lines);
  }
}

// An empty line is a record with one empty field, while a line break at the very end of the input
// adds no record.
CsvReader::Status CsvReader::Next(std::vector<std::string_view>* fields) {
  if (failed_) return Status::kError;
  if (!started_) {
    // A source may hand out less than the three bytes of the mark at a time, so Refill is repeated
    // until three are held or the input ends.
    started_ = true;
    // Skip a byte-order mark.
    while (end_ - pos_ < 3 && Refill()) {
    }
    if (pos_ < end_ && static_cast<unsigned char>(buffer_[pos_]) == 0xEF) {
      if (end_ - pos_ < 3 || static_cast<unsigned char>(buffer_[pos_ + 1]) != 0xBB ||
          static_cast<unsigned char>(buffer_[pos_ + 2]) != 0xBF) {
        return Fail("invalid UTF-8 at the start of the file", 1);
      }
      pos_ += 3;
      consumed_ += 3;
    }
  }
  if (pos_ == end_ && !Refill()) {
    if (read_error_) return Fail("read error", line_);
    return Status::kEnd;
  }
  while (true) {
    const Parse parse = ParseRecord();
    if (parse == Parse::kError) return Status::kError;
    if (parse == Parse::kRecord) break;
    // Reaching the end is no failure here: eof_ is now set, and with it ParseRecord returns a
    // record or an error, not kNeedMore, so the loop ends.
    if (!Refill() && read_error_) return Fail("read error", line_);
  }
  record_line_ = line_;
  line_ = parsed_lines_;
  fields->resize(refs_.size());
  const char* const at = buffer_.data() + pos_;
  for (size_t i = 0; i < refs_.size(); ++i) {
    const FieldRef& r = refs_[i];
    (*fields)[i] = r.scratch ? std::string_view(scratch_.data() + r.offset, r.length)
                             : std::string_view(at + r.offset, r.length);
  }
  consumed_ += static_cast<int64_t>(parsed_end_ - pos_);
  pos_ = parsed_end_;
  return Status::kRecord;
}

// Copies the fields, so they outlast later calls. On kEnd or kError, fields keeps its former
// contents.
CsvReader::Status CsvReader::Next(std::vector<std::string>* fields) {
  const Status status = Next(&views_);
  if (status != Status::kRecord) return status;
  fields->resize(views_.size());
  for (size_t i = 0; i < views_.size(); ++i) (*fields)[i].assign(views_[i]);
  return status;
}

}  // namespace zr::catalogue::csv

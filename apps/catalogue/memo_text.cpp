/*
 * Keeps a memo as one flat buffer and maps lines and pieces onto it by arithmetic, so a line may
 * straddle two pieces. The setters raise touched_, and text_length and Clear rely on it to skip
 * the untouched tail.
 */
#include "apps/catalogue/memo_text.h"

#include <algorithm>

#include "apps/catalogue/item_record.h"
#include "runtime/fields/picture.h"

namespace zr::catalogue {

bool ReadMemoPicture(std::string_view picture, MemoShape* shape) {
  fields::MemoPicture memo;
  if (!fields::ParseMemoPicture(picture, &memo)) return false;
  if (memo.width < 1 || memo.lines < 1) return false;
  // A width above 4096 would round the capacity down to 0 lines; the cap leaves at least one.
  shape->width = std::min(memo.width, kMemoBufferSize);
  shape->lines = memo.lines;
  return true;
}

MemoText::MemoText(MemoShape shape)
    : shape_(shape.width > 0 ? shape : MemoShape{30, 5}),
      capacity_(kMemoBufferSize - kMemoBufferSize % shape_.width) {
  buffer_.fill(' ');
}

std::string_view MemoText::Line(int k) const {
  if (k < 1 || k > line_count()) return std::string_view();
  return std::string_view(buffer_.data() + (k - 1) * shape_.width, shape_.width);
}

void MemoText::SetLine(int k, std::string_view text) {
  if (k < 1 || k > line_count()) return;
  char* at = buffer_.data() + (k - 1) * shape_.width;
  const size_t n = std::min<size_t>(text.size(), shape_.width);
  std::copy_n(text.data(), n, at);
  std::fill(at + n, at + shape_.width, ' ');
  // The whole line counts as touched: SetLine(2, "ab") at width 30 raises it to 60, though the
  // last character is the 32nd.
  if (n > 0) touched_ = std::max(touched_, static_cast<int>(at - buffer_.data()) + shape_.width);
}

void MemoText::SetChars(int start, std::string_view chars) {
  if (start < 0 || start >= kMemoBufferSize) return;
  const int n = std::min(static_cast<int>(chars.size()), kMemoBufferSize - start);
  std::copy_n(chars.data(), n, buffer_.data() + start);
  if (n > 0) touched_ = std::max(touched_, start + n);
}

int MemoText::text_length() const {
  int n = std::min(touched_, capacity_);
  while (n > 0 && buffer_[n - 1] == ' ') --n;
  return n;
}

void MemoText::Clear() {
  std::fill(buffer_.begin(), buffer_.begin() + touched_, ' ');
  touched_ = 0;
}

int MemoText::piece_count() const { return (capacity_ + kMemoPieceLength - 1) / kMemoPieceLength; }

std::string_view MemoText::Piece(int i) const {
  if (i < 1 || i > piece_count()) return std::string_view();
  const int start = (i - 1) * kMemoPieceLength;
  return std::string_view(buffer_.data() + start, std::min(kMemoPieceLength, capacity_ - start));
}

// touched_ is left out, since it is a bound and not content: equal texts may have been reached by
// different writes.
bool operator==(const MemoText& a, const MemoText& b) {
  return a.shape().width == b.shape().width && a.shape().lines == b.shape().lines &&
         a.buffer() == b.buffer();
}

}  // namespace zr::catalogue

// The memo of an item in memory: 4096 characters, no line ends.
//
// A memo picture "W*L" gives the line width W and the number of lines L shown
// on the form. The usable capacity is 4096 rounded down to whole lines (4080
// for "30*5", 136 lines of 30); line k (from 1) is characters (k-1)*W+1 to
// k*W. For storage the text is cut into pieces of 247 characters, one per
// memo record (see item_record.h); piece i (from 1) holds characters
// (i-1)*247+1 to i*247 of the capacity, so the last piece of 4080 characters
// (piece 17) holds 128.
#pragma once

#include <array>
#include <string_view>

namespace zr::catalogue {

inline constexpr int kMemoBufferSize = 4096;

struct MemoShape {
  int width = 0;  // characters per line
  int lines = 0;  // lines visible on the form
};

// Reads a memo picture as the picture routines do ("30*5": the part before
// the asterisk completed with an X gives the width, the number after it the
// lines shown). False when it has no asterisk or shows no line.
bool ReadMemoPicture(std::string_view picture, MemoShape* shape);

class MemoText {
 public:
  // A blank memo for the shape (width 30, 5 lines for the MEMOS field).
  explicit MemoText(MemoShape shape = {30, 5});

  const MemoShape& shape() const { return shape_; }
  int capacity() const { return capacity_; }
  int line_count() const { return capacity_ / shape_.width; }
  // Characters shown on the form: width times visible lines.
  int visible_length() const { return shape_.width * shape_.lines; }

  // Line k, 1 <= k <= line_count(), as width characters.
  std::string_view Line(int k) const;
  // Sets line k to text, padded with spaces or cut to the width.
  void SetLine(int k, std::string_view text);
  // Puts chars into the buffer from position start (from 0), cut at the end
  // of the buffer.
  void SetChars(int start, std::string_view chars);

  // All capacity characters.
  std::string_view Text() const { return std::string_view(buffer_.data(), capacity_); }
  // The whole 4096-character buffer (characters past the capacity stay
  // spaces and are never stored).
  std::array<char, kMemoBufferSize>& buffer() {
    touched_ = kMemoBufferSize;
    return buffer_;
  }
  const std::array<char, kMemoBufferSize>& buffer() const { return buffer_; }

  bool IsBlank() const { return text_length() == 0; }
  // Characters up to and including the last non-blank one within the
  // capacity (0 for a blank memo).
  int text_length() const;
  void Clear();

  // Pieces of the stored form.
  int piece_count() const;
  // Piece i (from 1): 247 characters, fewer for the last one.
  std::string_view Piece(int i) const;

 private:
  MemoShape shape_;
  int capacity_;
  // Characters before this may differ from spaces; the rest are spaces.
  // Keeps clearing and blank tests of a mostly empty memo cheap.
  int touched_ = 0;
  std::array<char, kMemoBufferSize> buffer_;
};

bool operator==(const MemoText& a, const MemoText& b);

}  // namespace zr::catalogue

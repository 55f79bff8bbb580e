/*
 * Loads screen files into windows through a buffered reader that sits on a byte source, either an
 * open file or bytes in memory. ScreenFileLoad finds and opens the file, attaches it to the
 * screen's one reader and lets LoadOpenFile walk through the header, main window, status positions
 * and remaining windows, with WinLoad building each window. Windows made on the way are collected
 * in a list, so a load that fails part way can dispose them. The reader's error state is what
 * tells a cut-off file from a complete one.
 */
#include "runtime/screen/screen_file.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace zr::screen {
namespace {

// Owns the open file and closes it when destroyed; copying is off because two owners would close
// it twice. The size is the one given at opening and does not follow later growth.
class FileSource final : public ByteSource {
 public:
  FileSource(std::FILE* file, int64_t size) : file_(file), size_(size) {}
  ~FileSource() override { std::fclose(file_); }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  int64_t Read(uint8_t* out, size_t n) override {
    const size_t got = std::fread(out, 1, n, file_);
    // A short count is normal at the end of the file, so only ferror makes it a failure. The flag
    // is then cleared so that it does not mark a later read as failed.
    if (got < n && std::ferror(file_)) {
      std::clearerr(file_);
      return -1;
    }
    return static_cast<int64_t>(got);
  }
  int64_t Position() const override { return std::ftell(file_); }
  int64_t Size() const override { return size_; }
  bool Seek(int64_t position) override {
    return position >= 0 && std::fseek(file_, position, SEEK_SET) == 0;
  }

 private:
  std::FILE* file_;
  int64_t size_;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int64_t Read(uint8_t* out, size_t n) override {
    // position_ stays at or below the size, since Seek refuses to go past the end, so this
    // subtraction cannot wrap. At the end it gives 0 bytes.
    const size_t got = std::min(n, bytes_.size() - position_);
    std::copy_n(bytes_.begin() + position_, got, out);
    position_ += got;
    return static_cast<int64_t>(got);
  }
  int64_t Position() const override { return static_cast<int64_t>(position_); }
  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  bool Seek(int64_t position) override {
    if (position < 0 || static_cast<size_t>(position) > bytes_.size()) {
      return false;
    }
    position_ = static_cast<size_t>(position);
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
};

bool ReadByte(Reader& reader, uint8_t* out) {
  return reader.Read(out, 1) == 1;
}

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const std::string& path) {
  std::error_code ec;
  // Directories and other special files are turned away here, because fopen can succeed on a
  // directory on some platforms. The error_code form keeps the check from throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return nullptr;
  return std::make_unique<FileSource>(file, static_cast<int64_t>(size));
}

std::unique_ptr<ByteSource> MakeMemorySource(std::vector<uint8_t> bytes) {
  return std::make_unique<MemorySource>(std::move(bytes));
}

void Reader::Attach(std::unique_ptr<ByteSource> source) {
  // The assignment destroys the previous source, which closes its file. The buffering mode is kept
  // as it was.
  source_ = std::move(source);
  count_ = 0;
  next_ = 0;
  error_ = 0;
}

// The error is left standing, so it can still be asked for after closing.
void Reader::Close() {
  source_.reset();
  count_ = 0;
  next_ = 0;
}

void Reader::SetBuffered(bool buffered) {
  // With bytes still buffered, the source stands further on than the caller has read. After 3
  // bytes of a 5000-byte file it is at 2048, and this seek takes it back to 3; without it the next
  // read would skip 2045 bytes. Position() needs both counters, so they are cleared afterwards.
  if (source_ != nullptr && count_ > next_) {
    source_->Seek(Position());
  }
  count_ = 0;
  next_ = 0;
  error_ = 0;
  buffered_ = buffered;
}

size_t Reader::Read(uint8_t* out, size_t n) {
  if (source_ == nullptr) {
    error_ = kReadError;
    return 0;
  }
  size_t delivered = 0;
  if (!buffered_) {
    const int64_t got = source_->Read(out, n);
    delivered = got > 0 ? static_cast<size_t>(got) : 0;
    // Unbuffered, each read sets the error anew, so a full read clears an earlier one.
    error_ = (got < 0 || delivered < n) ? kReadError : 0;
    return delivered;
  }
  // One request may span several blocks: the buffer is refilled whenever it is used up. A request
  // met from the buffer alone leaves the error as it was.
  while (delivered < n) {
    if (next_ == count_) {
      const int64_t got = source_->Read(buffer_.data(), buffer_.size());
      next_ = 0;
      count_ = got > 0 ? static_cast<size_t>(got) : 0;
      error_ = got < 0 ? kReadError : 0;
      // Nothing came, through the end or a failure. Both counters are 0, so a later call tries the
      // source again.
      if (count_ == 0) break;
    }
    const size_t take = std::min(n - delivered, count_ - next_);
    std::copy_n(buffer_.begin() + next_, take, out + delivered);
    next_ += take;
    delivered += take;
  }
  if (delivered < n) error_ = kReadError;
  return delivered;
}

bool Reader::AtEnd() const {
  if (source_ == nullptr) return true;
  // Both parts are needed: a small file is read to its end by the first block while its bytes
  // still wait in the buffer.
  return next_ == count_ && source_->Position() >= source_->Size();
}

int64_t Reader::Position() const {
  if (source_ == nullptr) return 0;
  return source_->Position() - static_cast<int64_t>(count_ - next_);
}

bool Reader::Seek(int64_t position) {
  // The target is absolute, so buffered bytes are dropped without being given back.
  count_ = 0;
  next_ = 0;
  return source_ != nullptr && source_->Seek(position);
}

WinLoadResult WinLoad(Screen& screen, Reader& reader, Window*& reference) {
  std::array<uint8_t, format::kWindowRecordSize> bytes{};
  // Read before anything is touched, so a failure here leaves the old window in place.
  if (reader.Read(bytes.data(), bytes.size()) < bytes.size()) {
    return WinLoadResult::kReadError;
  }
  const format::WindowRecord record = format::DecodeWindowRecord(bytes);
  // Noted before the old window is disposed, as it cannot be asked afterwards.
  const bool was_open = reference != nullptr && reference->open;
  if (reference != nullptr) screen.WinDispose(reference);
  Window* window = screen.WinCreate(LayoutOf(record));
  // Each text item is a nonzero flag, three bytes, a length byte and that many characters; a zero
  // flag ends the list. Short reads leave the loop the same way and are told apart by the reader's
  // error below.
  for (;;) {
    uint8_t flag = 0;
    if (!ReadByte(reader, &flag)) break;
    if (flag == 0) break;
    std::array<uint8_t, format::kTextItemHeadSize> head{};  // flag read
    uint8_t length = 0;
    if (reader.Read(head.data(), 3) < 3 || !ReadByte(reader, &length)) break;
    std::string text(length, '\0');
    if (reader.Read(reinterpret_cast<uint8_t*>(text.data()), length) < length) {
      break;
    }
    // Without a window the item is still read and then dropped, which keeps the reader in step
    // with the file.
    if (window != nullptr) screen.WinWrite(text, head[0], head[1], head[2], window);
  }
  if (reader.error() != 0) {
    // A window whose texts are cut off is not kept half-made.
    screen.WinDispose(window);
    return WinLoadResult::kReadError;
  }
  reference = window;
  if (window == nullptr) return WinLoadResult::kNotCreated;
  // Opened last, when its texts are already written.
  if (was_open) screen.WinSetOpen(window, true);
  return WinLoadResult::kLoaded;
}

namespace {

int ResultOf(WinLoadResult result) {
  switch (result) {
    case WinLoadResult::kLoaded:
      return kScreenFileLoaded;
    case WinLoadResult::kNotCreated:
      return kScreenFileNoWindow;
    case WinLoadResult::kReadError:
      break;
  }
  // Read errors and any value outside the enum both end here; having no default lets compilers
  // warn about a new enumerator.
  return kScreenFileReadError;
}

// The part of ScreenFileLoad that reads the open file. Every window it makes
// is added to made.
int LoadOpenFile(Screen& screen, Reader& reader, ScreenFile* file,
                 std::vector<Window*>* made) {
  std::array<uint8_t, format::kScreenFileHeadSize> head{};
  // The first byte is read alone because it decides whether the load goes on before the background
  // is changed.
  if (!ReadByte(reader, &head[0])) return kScreenFileReadError;
  const int needed = format::LinesNeeded(head[0]);
  file->lines_needed = needed;
  if (needed != 25 && screen.rows() == 25) screen.ScrToggleLines();
  // Asked again after the toggle, which may not have given enough lines.
  if (screen.rows() < needed) {
    Video& video = screen.video();
    video.ConsoleWrite(
        "\nUnsupported Video Mode, Not Enough Lines Available.  Needs :" +
        std::to_string(needed) + "\n");
    // Shown before the sleep, so the message is on screen during the four seconds.
    screen.console().Present();
    screen.clock().SleepMs(4000);
    video.ConsoleWrite("\n");
    return kScreenFileTooFewLines;
  }
  if (reader.Read(&head[1], 2) < 2) return kScreenFileReadError;
  file->background_character = head[1];
  file->background_attribute = head[2];
  screen.video().state().background_character = head[1];
  screen.video().state().background_attribute = head[2];

  uint8_t flag = 0;
  if (!ReadByte(reader, &flag)) return kScreenFileReadError;
  // A zero flag means no main window, and then no status positions follow either; the window list
  // starts right after it.
  if (flag != 0) {
    Window* main = nullptr;
    const int result = ResultOf(WinLoad(screen, reader, main));
    if (main != nullptr) made->push_back(main);
    if (result != kScreenFileLoaded) return result;
    file->main_window = WindowRef(screen, main);
    if (!ReadByte(reader, &flag)) return kScreenFileReadError;
    if (flag != 0) {
      std::array<uint8_t, format::kStatusPositionsSize> positions{};
      if (reader.Read(positions.data(), positions.size()) < positions.size()) {
        return kScreenFileReadError;
      }
      screen.status_positions() = format::DecodeStatusPositions(positions);
      // Skips whatever follows the positions, up to and including the next zero byte.
      do {
        if (!ReadByte(reader, &flag)) return kScreenFileReadError;
      } while (flag != 0);
    }
  }

  while (!reader.AtEnd()) {
    Window* window = nullptr;
    const int result = ResultOf(WinLoad(screen, reader, window));
    if (result != kScreenFileLoaded) return result;
    if (window->id == 0) {
      // Ids run from 1; a window without one cannot be asked for.
      screen.WinDispose(window);
      continue;
    }
    // Listed even when its id repeats an earlier one, so a later failure disposes both windows.
    made->push_back(window);
    file->windows[window->id] = WindowRef(screen, window);
  }
  return reader.error() != 0 ? kScreenFileReadError : kScreenFileLoaded;
}

}  // namespace

int ScreenFileLoad(Screen& screen, ScreenFile* file) {
  const auto& find = screen.environment().find_support_file;
  // The lookup function may be unset; the empty name then counts as not found.
  const std::string found = find ? find(file->name) : std::string();
  // Done before the lookup, so a failed load does not leave references from an earlier one. The
  // earlier windows themselves are not disposed here.
  file->windows.fill(WindowRef());
  file->main_window.reset();
  if (found.empty()) return kScreenFileNotFound;
  std::unique_ptr<ByteSource> source = OpenFileSource(found);
  if (source == nullptr) return kScreenFileNotOpened;

  Reader& reader = screen.reader();
  reader.Attach(std::move(source));
  reader.SetBuffered(true);
  file->name = found;
  std::vector<Window*> made;
  const int result = LoadOpenFile(screen, reader, file, &made);
  // Follows the load because it clears the error the result was drawn from, and leaves the shared
  // reader unbuffered for its next user.
  reader.SetBuffered(false);
  reader.Close();
  if (result != kScreenFileLoaded) {
    for (Window* window : made) screen.WinDispose(window);
    file->windows.fill(WindowRef());
    file->main_window.reset();
  }
  return result;
}

}  // namespace zr::screen

// Screen files (.ZRW screens, .ZRH help screens) and the reader they are read
// through. The byte layout is in screen_file_format.h.
//
// The reader is one per program (Screen::reader()); only one file is read
// through it at a time. Unbuffered, reads go straight to the file. Buffered,
// it reads the file in blocks of 2048 bytes; each block read notes its
// result as the reader's error state (a later successful block read clears
// an earlier error). Either way a read that finds the file ending before the
// bytes asked for delivers what there is, leaves the rest of the
// destination unchanged and notes error 100, as a failed read does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/screen/window.h"

namespace zr::screen {

// Where a reader's bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to n bytes at the current position; the count read (0 at the
  // end), or -1 when the read failed.
  virtual int64_t Read(uint8_t* out, size_t n) = 0;
  virtual int64_t Position() const = 0;
  virtual int64_t Size() const = 0;
  virtual bool Seek(int64_t position) = 0;
};

// A regular file opened for reading bytes; null when it cannot be opened.
std::unique_ptr<ByteSource> OpenFileSource(const std::string& path);
// Bytes in memory (tests, embedded data).
std::unique_ptr<ByteSource> MakeMemorySource(std::vector<uint8_t> bytes);

inline constexpr size_t kReaderBlockSize = 2048;
inline constexpr int kReadError = 100;

class Reader {
 public:
  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Makes source the file read from here on (replacing and closing any
  // other); clears the buffer and the error.
  void Attach(std::unique_ptr<ByteSource> source);
  void Close();
  bool is_open() const { return source_ != nullptr; }

  // Switches mode; the buffer is emptied (its unread bytes given back to
  // the file position) and the error cleared.
  void SetBuffered(bool buffered);
  bool buffered() const { return buffered_; }

  // Reads n bytes into out; gives the count delivered.
  size_t Read(uint8_t* out, size_t n);
  // The file is at its end and the buffer is used up.
  bool AtEnd() const;
  // The file position less the bytes still waiting in the buffer.
  int64_t Position() const;
  // Moves to a position of the file (the buffer is emptied); false when the
  // file cannot go there.
  bool Seek(int64_t position);

  // 0, or kReadError.
  int error() const { return error_; }

 private:
  std::unique_ptr<ByteSource> source_;
  bool buffered_ = false;
  std::array<uint8_t, kReaderBlockSize> buffer_{};
  size_t count_ = 0;  // valid bytes in the buffer
  size_t next_ = 0;   // read position in the buffer
  int error_ = 0;
};

// One loaded screen or help file. Its windows belong to the screen layer
// (the program disposes them, mostly through WinDisposeAll); the file only
// refers to them, so a window disposed since reads as null here.
struct ScreenFile {
  std::string name;  // set before loading; the full name found after
  std::array<WindowRef, 256> windows{};  // by id 1..255; [0] is never used
  uint8_t background_character = ' ';
  uint8_t background_attribute = 0x0F;
  int lines_needed = 25;
  WindowRef main_window;

  // The window of that id, or null (no such id, or disposed since).
  Window* window(int id) const {
    return id >= 1 && id <= 255 ? windows[id].get() : nullptr;
  }
};

// Result codes of ScreenFileLoad.
inline constexpr int kScreenFileLoaded = 0;
inline constexpr int kScreenFileNotOpened = 2;
inline constexpr int kScreenFileNotFound = 3;
inline constexpr int kScreenFileNoWindow = 8;
inline constexpr int kScreenFileTooFewLines = 10;
inline constexpr int kScreenFileReadError = 100;

enum class WinLoadResult { kLoaded, kNotCreated, kReadError };

// Reads one window record with its text items at the reader's position and
// puts the new window into reference, replacing a window already there
// (whose open state the new one takes over). When the 60-byte record cannot
// be read the reference is left as it was; when the window cannot be created,
// or its text items are cut off (the half-made window is disposed), the
// reference is left empty. The text items are read either way, so the reader
// stands after the window's block.
WinLoadResult WinLoad(Screen& screen, Reader& reader, Window*& reference);

// Loads the file named file->name, looked up along the search path: the
// header (switching to the tall line count when the file needs more than
// 25 lines), the background character and attribute, the main window, the
// status positions, then every window into the table by id (a repeated id
// replaces the earlier window in the table; the earlier one stays in the
// window list). All windows come out closed. Gives one of the result codes
// above; on a nonzero result every window made by the load is disposed.
int ScreenFileLoad(Screen& screen, ScreenFile* file);

}  // namespace zr::screen

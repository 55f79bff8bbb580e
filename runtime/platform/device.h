// Output devices: where printed lines go.
//
// A device name is one of
//   CON                the screen (the caller gives the writer that puts
//                      text on it);
//   PRN, LPT1, LPT2    the destinations set by the environment variables
//                      ZRPRN, ZRLPT1, ZRLPT2: a file path, or "|command" (the
//                      output is piped to the command, run by /bin/sh). When
//                      ZRPRN or ZRLPT1 is not set, PRN and LPT1 print through
//                      "|lp" when the lp command is found along PATH; an
//                      unset destination cannot be opened;
//   anything else      a file of that name: a regular file (or a new one)
//                      is written under a work name and put in place when
//                      the device is closed after writes that all worked;
//                      a device, a pipe or /dev/stdout is written into
//                      directly, never replaced (output_file.h).
// Device names are recognised without regard to case, with or without a
// trailing ":". Only the destinations the user set in the environment run a
// command; a name typed into the program never does.
//
// Every call gives the system's error number (file.h), 0 for success.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "runtime/platform/env.h"
#include "runtime/platform/output_file.h"

namespace zr::platform {

struct DeviceTarget {
  enum class Kind {
    kConsole,  // CON
    kFile,     // a file path
    kCommand,  // a command fed through a pipe
    kUnset,    // a printer name without a destination
  };
  Kind kind = Kind::kFile;
  std::string where;  // the path or the command (without "|")
};

// The destination of a device name in the environment (see above).
DeviceTarget ResolveDevice(std::string_view name, const Environment& environment);

// True when the command's program (its first word) is an executable file:
// the word itself when it holds a "/", else found along the environment's
// PATH.
bool CommandExists(std::string_view command, const Environment& environment);

// A printer device is ready when its destination can be written (a file
// that exists and is writable, or can be created: a file is always ready,
// never "offline") or its command exists. An unset printer is not ready.
bool DeviceReady(std::string_view name, const Environment& environment);

// The first printer port is ready: DeviceReady("LPT1").
bool PrinterPortReady(const Environment& environment);

// How text sent to a file or a printer is written. By default in UTF-8 with
// line feeds, so that it reads right in any editor and prints through lp:
// the code page 437 characters 127..255 become their UTF-8 form and a
// carriage return before a line feed is left out; other control codes
// (form feed, printer escapes) pass unchanged. ZRPRNCODE=437 chooses the
// system's own bytes (code page 437, CR LF) for a printer that expects them.
enum class PrintEncoding { kUtf8, kCp437 };

PrintEncoding PrintEncodingFrom(const Environment& environment);

// text as the encoding writes it. *pending_cr carries a carriage return at
// the end of one piece over to the next (a line end written in two writes).
std::string EncodePrintText(std::string_view text, PrintEncoding encoding, bool* pending_cr);

// Writes text onto the screen for CON; gives 0 or an error number.
using ConsoleWriter = std::function<int(std::string_view text)>;

// One open output device. Closed by the destructor.
class OutputDevice {
 public:
  OutputDevice() = default;
  ~OutputDevice();
  OutputDevice(const OutputDevice&) = delete;
  OutputDevice& operator=(const OutputDevice&) = delete;

  // Opens the device called name; console_writer is used for CON. A file is
  // created or emptied; a command is started with its standard input fed by
  // this device. An unset printer gives kErrPathNotFound (3). The encoding
  // of files and commands is the environment's (PrintEncodingFrom).
  int Open(std::string_view name, const Environment& environment, ConsoleWriter console_writer);
  // Opens a resolved destination directly (with the encoding set last).
  int OpenTarget(const DeviceTarget& target, ConsoleWriter console_writer);
  void set_encoding(PrintEncoding encoding) { encoding_ = encoding; }
  PrintEncoding encoding() const { return encoding_; }

  // Writes all of text, in the device's encoding (the console gets it as
  // given). A command that has ended (its pipe closed) gives kErrWriteFault
  // (101) without a signal reaching the program.
  int Write(std::string_view text);

  // Flushes and closes; for a command, waits for it to end. Gives 0, the
  // error of the last write, or kErrWriteFault when the command failed.
  int Close();

  bool is_open() const { return open_; }
  DeviceTarget::Kind kind() const { return kind_; }

 private:
  DeviceTarget::Kind kind_ = DeviceTarget::Kind::kUnset;
  int fd_ = -1;
  int child_ = -1;  // the command's process id
  OutputFile file_;  // kFile
  int file_error_ = 0;  // the first write error of a kFile device
  bool open_ = false;
  ConsoleWriter console_writer_;
  PrintEncoding encoding_ = PrintEncoding::kUtf8;
  bool pending_cr_ = false;
  int WriteBytes(std::string_view bytes);
};

}  // namespace zr::platform

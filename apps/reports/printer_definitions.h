// The printer definitions of a report run, read from ZRPRINT.DEF (the byte
// layout is in runtime/fields/printer_def_format.h).
//
// The file is looked for in the current directory, then in the program's
// own directory, then along the search path (where the delivered support
// files are installed). A missing or unreadable file leaves the list empty;
// a file cut inside a record keeps the whole records before the cut.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/fields/printer_def_format.h"

namespace zr::reports {

class PrinterDefinitions {
 public:
  // Reads the first of the candidate paths that can be read; false when
  // none could (the list is then empty).
  bool Load(const std::vector<std::string>& candidates);
  // Replaces the list (tests).
  void Set(std::vector<fields::format::PrinterCode> codes) { codes_ = std::move(codes); }

  // The first (which 1) or second (which 2) control text of code, trailing
  // blanks removed; empty for the screen, an unknown code or code 0.
  std::string ControlText(char code, int which, bool to_screen) const;

  // A printed line with the control texts of its code around it (none for
  // code 0, an unknown code or the screen).
  std::string Decorate(std::string_view line, char code, bool to_screen) const;

  const std::vector<fields::format::PrinterCode>& codes() const { return codes_; }

 private:
  std::vector<fields::format::PrinterCode> codes_;
};

}  // namespace zr::reports

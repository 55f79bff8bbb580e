/*
 * Loads the printer codes from the first candidate file that can be read and wraps printed lines
 * in the control texts of their code.
 */
#include "apps/reports/printer_definitions.h"

#include <fstream>
#include <iterator>

namespace zr::reports {

bool PrinterDefinitions::Load(const std::vector<std::string>& candidates) {
  // Cleared first, so a failed load does not leave the codes of an earlier one.
  codes_.clear();
  for (const std::string& path : candidates) {
    if (path.empty()) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (in.bad()) continue;
    std::string error;
    // The decoder's error is not passed on: an opened file ends the search even if it is cut
    // short.
    fields::format::DecodePrinterDefinitions(bytes, &codes_, &error);
    return true;
  }
  return false;
}

std::string PrinterDefinitions::ControlText(char code, int which, bool to_screen) const {
  if (to_screen || code == 0) return std::string();
  const fields::format::PrinterCode* found = fields::format::FindPrinterCode(codes_, code);
  if (found == nullptr) return std::string();
  return fields::format::TrimControlText(which == 1 ? found->first : found->second);
}

std::string PrinterDefinitions::Decorate(std::string_view line, char code, bool to_screen) const {
  return ControlText(code, 1, to_screen) + std::string(line) + ControlText(code, 2, to_screen);
}

}  // namespace zr::reports

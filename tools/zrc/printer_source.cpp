/*
 * Turns tokenised source lines into printer code records and back. Compiling builds a local list
 * and hands it over only after the last line has passed its checks, so a failure sets the error
 * and leaves the caller's list alone. The writer quotes both control texts with the escapes that
 * the tokeniser reads back.
 */
#include "tools/zrc/printer_source.h"

namespace zr::zrc {

bool CompilePrinterSource(const std::vector<SourceLine>& lines,
                          std::vector<fields::format::PrinterCode>* codes,
                          CompileError* error) {
  std::vector<fields::format::PrinterCode> result;
  for (size_t i = 1; i < lines.size(); ++i) {  // line 0 names the kind
    const SourceLine& line = lines[i];
    // The kind is tested first because ReadSource gives a row no tokens.
    if (line.kind != SourceLine::Kind::kDirective ||
        line.tokens[0].text != "code" || line.tokens.size() != 4 ||
        line.tokens[1].text.size() != 1) {
      *error = {line.number, "code C \"FIRST TEXT\" \"SECOND TEXT\""};
      return false;
    }
    fields::format::PrinterCode code{line.tokens[1].text, line.tokens[2].text,
                                     line.tokens[3].text};
    // Sizes count decoded bytes, not source characters: "\e[1m" takes 4.
    if (code.first.size() > fields::format::kControlTextCapacity ||
        code.second.size() > fields::format::kControlTextCapacity) {
      *error = {line.number, "a control text has at most 50 characters"};
      return false;
    }
    result.push_back(std::move(code));
  }
  *codes = std::move(result);
  return true;
}

std::string DecompilePrinterDefinitions(
    const std::vector<fields::format::PrinterCode>& codes) {
  std::string out = "printer-definitions\n";
  for (const auto& code : codes) {
    out += "code " + QuoteIfNeeded(code.code) + " " + Quote(code.first) + " " +
           Quote(code.second) + "\n";
  }
  return out;
}

}  // namespace zr::zrc

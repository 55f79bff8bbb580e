// The source form of the printer definitions (ZRPRINT.DEF): one line per
// code, with the control text sent at the start and at the end of a line
// that asks for it.
//
//   printer-definitions
//   code B "\e[1m" "\e[22m"       code letter, first text, second text
#pragma once

#include <string>
#include <vector>

#include "runtime/fields/printer_def_format.h"
#include "tools/zrc/source_text.h"

namespace zr::zrc {

bool CompilePrinterSource(const std::vector<SourceLine>& lines,
                          std::vector<fields::format::PrinterCode>* codes,
                          CompileError* error);
std::string DecompilePrinterDefinitions(
    const std::vector<fields::format::PrinterCode>& codes);

}  // namespace zr::zrc

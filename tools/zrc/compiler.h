// The resource compiler: text sources to the binary support files and back.
//
// The first directive of a source names its kind: screen-file (screen and
// help files), menu-file, manual or printer-definitions. Compiling gives the
// bytes of the file; decompiling a file gives a source that compiles to the
// same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zrc/source_text.h"

namespace zr::zrc {

enum class ResourceKind { kScreen, kMenu, kManual, kPrinter };

// The kind a support file's name implies (.ZRW .ZRH .DSW .DSH screen files,
// .DMU .MEN menu files, .MAN manuals, .DEF printer definitions; any case).
std::optional<ResourceKind> KindFromFileName(const std::string& name);
// "screen", "menu", "manual", "printer".
std::optional<ResourceKind> KindFromName(const std::string& name);

// Compiles a UTF-8 source. False with *error (line and message).
bool Compile(std::string_view source, std::vector<uint8_t>* bytes,
             ResourceKind* kind, CompileError* error);

// Decompiles the bytes of a file of the given kind into a UTF-8 source.
// False with *error when the bytes are not such a file.
bool Decompile(std::span<const uint8_t> bytes, ResourceKind kind,
               std::string* source, std::string* error);

// The text of "zrc --help": usage and the source formats with examples.
std::string HelpText();

}  // namespace zr::zrc

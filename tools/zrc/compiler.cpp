#include "tools/zrc/compiler.h"

#include <algorithm>
#include <cctype>

#include "runtime/fields/printer_def_format.h"
#include "runtime/manual/manual_file_format.h"
#include "runtime/menus/menu_file_format.h"
#include "runtime/screen/screen_file_format.h"
#include "tools/zrc/manual_source.h"
#include "tools/zrc/menu_source.h"
#include "tools/zrc/printer_source.h"
#include "tools/zrc/screen_source.h"

namespace zr::zrc {
namespace {

// Compiles the source lines into an image of one kind, then encodes it.
template <typename Image>
bool CompileAs(const std::vector<SourceLine>& lines,
               bool (*compile)(const std::vector<SourceLine>&, Image*, CompileError*),
               bool (*encode)(const Image&, std::vector<uint8_t>*, std::string*),
               std::vector<uint8_t>* bytes, CompileError* error) {
  Image image;
  // The compile step fills *error itself, with its own line numbers, so its failure is passed on
  // as it is.
  if (!compile(lines, &image, error)) return false;
  std::string message;
  if (!encode(image, bytes, &message)) {
    *error = {0, message};
    return false;
  }
  return true;
}

// Decodes a file of one kind into its image, then writes the image as source.
template <typename Image>
bool DecompileAs(std::span<const uint8_t> bytes,
                 bool (*decode)(std::span<const uint8_t>, Image*, std::string*),
                 std::string (*decompile)(const Image&), std::string* source,
                 std::string* error) {
  Image image;
  // On failure *source keeps its old contents; the decoder is handed error directly and does the
  // reporting.
  if (!decode(bytes, &image, error)) return false;
  *source = decompile(image);
  return true;
}

}  // namespace

std::optional<ResourceKind> KindFromFileName(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  // A slash after the last dot means the dot belongs to a directory, as in "old.d/README", so
  // there is no extension.
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) {
    return std::nullopt;
  }
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) {
    // toupper is undefined for negative values, which a plain char may hold for bytes above 127,
    // hence the cast.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (extension == "ZRW" || extension == "ZRH" || extension == "DSW" ||
      extension == "DSH") {
    return ResourceKind::kScreen;
  }
  if (extension == "DMU" || extension == "MEN") return ResourceKind::kMenu;
  if (extension == "MAN") return ResourceKind::kManual;
  if (extension == "DEF") return ResourceKind::kPrinter;
  return std::nullopt;
}

// Unlike a file extension, the word is matched exactly, so "Screen" gives no kind.
std::optional<ResourceKind> KindFromName(const std::string& name) {
  if (name == "screen") return ResourceKind::kScreen;
  if (name == "menu") return ResourceKind::kMenu;
  if (name == "manual") return ResourceKind::kManual;
  if (name == "printer") return ResourceKind::kPrinter;
  return std::nullopt;
}

bool Compile(std::string_view source, std::vector<uint8_t>* bytes,
             ResourceKind* kind, CompileError* error) {
  std::vector<SourceLine> lines;
  if (!ReadSource(source, &lines, error)) return false;
  // The empty test has to come first, as the other two conditions read lines[0]. The kind must
  // stand alone on its line: "manual x" is refused here.
  if (lines.empty() || lines[0].kind != SourceLine::Kind::kDirective ||
      lines[0].tokens.size() != 1) {
    *error = {lines.empty() ? 0 : lines[0].number,
              "a source begins with its kind: screen-file, menu-file, manual "
              "or printer-definitions"};
    return false;
  }
  const std::string& first = lines[0].tokens[0].text;
  // *kind is set before compiling, so the caller knows it even when the rest of the source fails;
  // for an unknown first word it is left untouched.
  if (first == "screen-file") {
    *kind = ResourceKind::kScreen;
    return CompileAs<screen::format::ScreenFileImage>(
        lines, CompileScreenSource, screen::format::EncodeScreenFile, bytes, error);
  }
  if (first == "menu-file") {
    *kind = ResourceKind::kMenu;
    return CompileAs<menus::format::MenuFileImage>(lines, CompileMenuSource,
                                                   menus::format::EncodeMenuFile, bytes, error);
  }
  if (first == "manual") {
    *kind = ResourceKind::kManual;
    return CompileAs<manual::format::ManualImage>(lines, CompileManualSource,
                                                  manual::format::EncodeManual, bytes, error);
  }
  if (first == "printer-definitions") {
    *kind = ResourceKind::kPrinter;
    return CompileAs<std::vector<fields::format::PrinterCode>>(
        lines, CompilePrinterSource, fields::format::EncodePrinterDefinitions, bytes, error);
  }
  *error = {lines[0].number,
            "unknown kind \"" + Cp437ToUtf8(first) +
                "\" (screen-file, menu-file, manual, printer-definitions)"};
  return false;
}

bool Decompile(std::span<const uint8_t> bytes, ResourceKind kind,
               std::string* source, std::string* error) {
  // Each case returns, so the code after the switch is reached only by a value outside the four
  // enumerators.
  switch (kind) {
    case ResourceKind::kScreen:
      return DecompileAs<screen::format::ScreenFileImage>(
          bytes, screen::format::DecodeScreenFile, DecompileScreenFile, source, error);
    case ResourceKind::kMenu:
      return DecompileAs<menus::format::MenuFileImage>(bytes, menus::format::DecodeMenuFile,
                                                       DecompileMenuFile, source, error);
    case ResourceKind::kManual:
      return DecompileAs<manual::format::ManualImage>(bytes, manual::format::DecodeManual,
                                                      DecompileManualFile, source, error);
    case ResourceKind::kPrinter:
      return DecompileAs<std::vector<fields::format::PrinterCode>>(
          bytes, fields::format::DecodePrinterDefinitions, DecompilePrinterDefinitions, source,
          error);
  }
  *error = "unknown kind";
  return false;
}

}  // namespace zr::zrc

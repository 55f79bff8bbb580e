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

std::optional<ResourceKind> KindFromFileName(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) {
    return std::nullopt;
  }
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) {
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
  if (lines.empty() || lines[0].kind != SourceLine::Kind::kDirective ||
      lines[0].tokens.size() != 1) {
    *error = {lines.empty() ? 0 : lines[0].number,
              "a source begins with its kind: screen-file, menu-file, manual "
              "or printer-definitions"};
    return false;
  }
  const std::string& first = lines[0].tokens[0].text;
  std::string message;
  if (first == "screen-file") {
    *kind = ResourceKind::kScreen;
    screen::format::ScreenFileImage image;
    if (!CompileScreenSource(lines, &image, error)) return false;
    if (!screen::format::EncodeScreenFile(image, bytes, &message)) {
      *error = {0, message};
      return false;
    }
    return true;
  }
  if (first == "menu-file") {
    *kind = ResourceKind::kMenu;
    menus::format::MenuFileImage image;
    if (!CompileMenuSource(lines, &image, error)) return false;
    if (!menus::format::EncodeMenuFile(image, bytes, &message)) {
      *error = {0, message};
      return false;
    }
    return true;
  }
  if (first == "manual") {
    *kind = ResourceKind::kManual;
    manual::format::ManualImage image;
    if (!CompileManualSource(lines, &image, error)) return false;
    if (!manual::format::EncodeManual(image, bytes, &message)) {
      *error = {0, message};
      return false;
    }
    return true;
  }
  if (first == "printer-definitions") {
    *kind = ResourceKind::kPrinter;
    std::vector<fields::format::PrinterCode> codes;
    if (!CompilePrinterSource(lines, &codes, error)) return false;
    if (!fields::format::EncodePrinterDefinitions(codes, bytes, &message)) {
      *error = {0, message};
      return false;
    }
    return true;
  }
  *error = {lines[0].number,
            "unknown kind \"" + Cp437ToUtf8(first) +
                "\" (screen-file, menu-file, manual, printer-definitions)"};
  return false;
}

bool Decompile(std::span<const uint8_t> bytes, ResourceKind kind,
               std::string* source, std::string* error) {
  switch (kind) {
    case ResourceKind::kScreen: {
      screen::format::ScreenFileImage image;
      if (!screen::format::DecodeScreenFile(bytes, &image, error)) return false;
      *source = DecompileScreenFile(image);
      return true;
    }
    case ResourceKind::kMenu: {
      menus::format::MenuFileImage image;
      if (!menus::format::DecodeMenuFile(bytes, &image, error)) return false;
      *source = DecompileMenuFile(image);
      return true;
    }
    case ResourceKind::kManual: {
      manual::format::ManualImage image;
      if (!manual::format::DecodeManual(bytes, &image, error)) return false;
      *source = DecompileManualFile(image);
      return true;
    }
    case ResourceKind::kPrinter: {
      std::vector<fields::format::PrinterCode> codes;
      if (!fields::format::DecodePrinterDefinitions(bytes, &codes, error)) {
        return false;
      }
      *source = DecompilePrinterDefinitions(codes);
      return true;
    }
  }
  *error = "unknown kind";
  return false;
}

}  // namespace zr::zrc

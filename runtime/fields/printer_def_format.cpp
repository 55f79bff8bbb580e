#include "runtime/fields/printer_def_format.h"

#include <algorithm>

namespace zr::fields::format {
namespace {

constexpr size_t kCodeOffset = 0;
constexpr size_t kCodeCapacity = 1;
constexpr size_t kFirstOffset = 2;
constexpr size_t kSecondOffset = 53;

void PutText(const std::string& text, uint8_t* out) {
  out[0] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), out + 1);
}

std::string GetText(const uint8_t* in, size_t capacity) {
  const size_t length = std::min<size_t>(in[0], capacity);
  return std::string(reinterpret_cast<const char*>(in + 1), length);
}

}  // namespace

bool EncodePrinterRecord(const PrinterCode& code,
                         std::span<uint8_t, kPrinterRecordSize> out,
                         std::string* error) {
  if (code.code.size() != 1) {
    if (error != nullptr) *error = "a printer code is exactly one character";
    return false;
  }
  if (code.first.size() > kControlTextCapacity ||
      code.second.size() > kControlTextCapacity) {
    if (error != nullptr) {
      *error = "control texts of code " + code.code +
               " are longer than 50 characters";
    }
    return false;
  }
  std::fill(out.begin(), out.end(), uint8_t{0});
  PutText(code.code, &out[kCodeOffset]);
  PutText(code.first, &out[kFirstOffset]);
  PutText(code.second, &out[kSecondOffset]);
  return true;
}

PrinterCode DecodePrinterRecord(
    std::span<const uint8_t, kPrinterRecordSize> in) {
  PrinterCode code;
  code.code = GetText(&in[kCodeOffset], kCodeCapacity);
  code.first = GetText(&in[kFirstOffset], kControlTextCapacity);
  code.second = GetText(&in[kSecondOffset], kControlTextCapacity);
  return code;
}

bool EncodePrinterDefinitions(const std::vector<PrinterCode>& codes,
                              std::vector<uint8_t>* out, std::string* error) {
  std::vector<uint8_t> bytes(codes.size() * kPrinterRecordSize);
  for (size_t i = 0; i < codes.size(); ++i) {
    std::span<uint8_t, kPrinterRecordSize> record(
        bytes.data() + i * kPrinterRecordSize, kPrinterRecordSize);
    if (!EncodePrinterRecord(codes[i], record, error)) return false;
  }
  *out = std::move(bytes);
  return true;
}

bool DecodePrinterDefinitions(std::span<const uint8_t> bytes,
                              std::vector<PrinterCode>* codes,
                              std::string* error) {
  codes->clear();
  const size_t whole = bytes.size() / kPrinterRecordSize;
  for (size_t i = 0; i < whole; ++i) {
    codes->push_back(DecodePrinterRecord(
        std::span<const uint8_t, kPrinterRecordSize>(
            bytes.data() + i * kPrinterRecordSize, kPrinterRecordSize)));
  }
  if (bytes.size() % kPrinterRecordSize != 0) {
    if (error != nullptr) {
      *error = "the file ends inside record " + std::to_string(whole + 1);
    }
    return false;
  }
  return true;
}

std::string TrimControlText(const std::string& text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

const PrinterCode* FindPrinterCode(const std::vector<PrinterCode>& codes,
                                   char code) {
  for (const PrinterCode& entry : codes) {
    if (entry.code.size() == 1 && entry.code[0] == code) return &entry;
  }
  return nullptr;
}

}  // namespace zr::fields::format

// Opens and walks a data file and an index file made from the fuzzer's
// bytes: either the bytes themselves, or well-formed files made by the store
// and then damaged at the places the bytes say. Whatever the files hold, the
// store must neither crash nor read or write out of bounds; the only way out
// is its own failure, reported through the fatal path with a code of its own
// table.
//
// The fatal path does not end the process here: the FailureUi records the
// end of the program, and the fatal hook closes the files as a program's
// close-files hook would. Each phase stops at the first such end, as the
// program would have.
//
// Input: byte 0 switches (bit 0 duplicates, bit 1 zero-terminated keys,
// bit 2 mapped view off, bit 3 record-size tolerance, bit 4 damaged
// well-formed files, bit 5 a read past the end), byte 1 key length, bytes 2-3 data record size,
// bytes 4-5 where the rest splits into the data part and the index part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"
#include "runtime/store/failure_ui.h"
#include "runtime/store/store.h"

namespace zr::store {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUnknownCode = "ERROR UNRECOGNIZED ??";

// Records the fatal screen instead of showing it.
class FuzzUi final : public FailureUi {
 public:
  void ShowRow(int row, std::string_view text) override {
    if (row == 2) code_text.assign(text);
  }
  void ClearRow(int /*row*/) override {}
  int ReadKey() override { return -1; }
  void EndProgram(int exit_code) override {
    ended = true;
    code = exit_code;
  }

  bool ended = false;
  int code = -1;
  std::string code_text;
};

struct Input {
  bool duplicates = false;
  bool zero_terminated = false;
  bool view = true;
  bool tolerance = false;
  bool damage = false;
  bool read_past_end = false;  // ends the data walk with failure 100
  int key_length = 1;
  int record_size = 20;
  std::vector<uint8_t> data_part;
  std::vector<uint8_t> index_part;
};

Input Decode(const uint8_t* bytes, size_t size) {
  Input in;
  auto at = [&](size_t i) -> uint8_t { return i < size ? bytes[i] : 0; };
  const uint8_t flags = at(0);
  in.duplicates = (flags & 1) != 0;
  in.zero_terminated = (flags & 2) != 0;
  in.view = (flags & 4) == 0;
  in.tolerance = (flags & 8) != 0;
  in.damage = (flags & 16) != 0;
  in.read_past_end = (flags & 32) != 0;
  in.key_length = 1 + at(1) % kMaxKeyLength;
  in.record_size = 20 + (at(2) | at(3) << 8) % 300;
  const size_t rest = size > 6 ? size - 6 : 0;
  const size_t split = rest == 0 ? 0 : static_cast<size_t>(at(4) | at(5) << 8) % (rest + 1);
  if (rest > 0) {
    in.data_part.assign(bytes + 6, bytes + 6 + split);
    in.index_part.assign(bytes + 6 + split, bytes + size);
  }
  return in;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes;
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  if (size <= 0) return bytes;
  bytes.resize(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// A key taken from the input at position k.
Key KeyAt(const std::vector<uint8_t>& bytes, size_t k, int length) {
  std::string text;
  for (int i = 0; i < length && !bytes.empty(); ++i) {
    text += static_cast<char>(bytes[(k + static_cast<size_t>(i)) % bytes.size()]);
  }
  return Key(text);
}

// Ends the process when the fatal path was taken for anything but one of the
// store's own codes, or ended with another exit code than 0.
void CheckEnd(const FuzzUi& ui) {
  if (!ui.ended) return;
  if (ui.code != 0 || ui.code_text.empty() || ui.code_text == kUnknownCode) std::abort();
}

// Well-formed files made through the store: records with keys from the
// input in both, some of them deleted again, so that the tree has several
// pages and both files a free chain.
void MakeFiles(const Input& in, const fs::path& dir, platform::Clock& clock) {
  FuzzUi ui;
  Store store(clock, ui);
  store.set_report_path((dir / "ZRIOERR.OR").string());
  store.switches().zero_terminated_keys = in.zero_terminated;
  DataFile data;
  IndexFile index;
  store.CreateDataFile(data, (dir / "F.DAT").string(), in.record_size);
  store.CreateIndex(index, (dir / "F.IDX").string(), in.key_length, in.duplicates);
  std::vector<uint8_t> record(kMaxRecordSize, 0);
  const int count = 40 + static_cast<int>(in.data_part.size() % 120);
  for (int i = 0; i < count && !ui.ended; ++i) {
    int32_t n = 0;
    store.AddRecord(data, &n, record.data());
    Key k = KeyAt(in.data_part, static_cast<size_t>(i) * 3, in.key_length);
    store.AddKey(index, n, k);
    if (i % 5 == 4) {
      int32_t gone = n;
      store.DeleteKey(index, &gone, k);
      store.DeleteRecord(data, n);
    }
  }
  store.CloseIndex(index);
  store.CloseDataFile(data);
}

// Flips the bytes of a file at the places the damage bytes name: pairs of a
// 16-bit position and a value.
void Damage(const fs::path& path, const std::vector<uint8_t>& damage) {
  std::vector<uint8_t> bytes = ReadFile(path);
  if (bytes.empty()) return;
  for (size_t i = 0; i + 2 < damage.size(); i += 3) {
    const size_t at = (static_cast<size_t>(damage[i]) | static_cast<size_t>(damage[i + 1]) << 8) *
                      7 % bytes.size();
    bytes[at] ^= damage[i + 2];
  }
  WriteFile(path, bytes);
}

void WalkData(const Input& in, const fs::path& dir, platform::Clock& clock) {
  FuzzUi ui;
  Store store(clock, ui);
  store.set_report_path((dir / "ZRIOERR.OR").string());
  store.set_use_file_view(in.view);
  store.switches().record_size_tolerance = in.tolerance;
  DataFile data;
  store.RegisterFatalHook([&] {
    if (data.is_open()) store.CloseDataFile(data);
  });
  store.OpenDataFile(data, (dir / "F.DAT").string(), in.record_size);
  if (!store.success() || ui.ended) return CheckEnd(ui);
  std::vector<uint8_t> buffer(kMaxRecordSize, 0);
  const int32_t length = store.FileLength(data);
  store.UsedRecords(data);
  for (int32_t n = 0; n < length && n < 300 && !ui.ended; ++n) store.GetRecord(data, n, buffer.data());
  // Taking records from the free chain and giving some back.
  for (int i = 0; i < 8 && !ui.ended; ++i) {
    int32_t n = 0;
    store.AddRecord(data, &n, buffer.data());
    if (!ui.ended && i % 3 == 2 && n > 0) store.DeleteRecord(data, n);
  }
  if (in.read_past_end && !ui.ended) store.GetRecord(data, length + 3, buffer.data());
  if (!ui.ended) store.CloseDataFile(data);
  CheckEnd(ui);
}

void WalkIndex(const Input& in, const fs::path& dir, platform::Clock& clock) {
  FuzzUi ui;
  Store store(clock, ui);
  store.set_report_path((dir / "ZRIOERR.OR").string());
  store.set_use_file_view(in.view);
  store.switches().record_size_tolerance = in.tolerance;
  store.switches().zero_terminated_keys = in.zero_terminated;
  IndexFile index;
  store.RegisterFatalHook([&] {
    if (index.is_open()) store.CloseIndex(index);
  });
  store.OpenIndex(index, (dir / "F.IDX").string(), in.key_length, in.duplicates);
  if (!store.success() || ui.ended) return CheckEnd(ui);
  Key key;
  int32_t n = 0;
  for (int i = 0; i < 400 && !ui.ended; ++i) {
    store.NextKey(index, &n, &key);
    if (!store.success()) break;
  }
  store.ResetKeyPosition(index);
  for (int i = 0; i < 400 && !ui.ended; ++i) {
    store.PreviousKey(index, &n, &key);
    if (!store.success()) break;
  }
  const std::vector<uint8_t>& source = in.index_part.empty() ? in.data_part : in.index_part;
  for (size_t i = 0; i < 24 && !ui.ended; ++i) {
    Key k = KeyAt(source, i * 5, in.key_length);
    int32_t number = static_cast<int32_t>(i % 7);
    switch (i % 6) {
      case 0:
        store.FindKey(index, &number, k);
        break;
      case 1:
        store.SearchKey(index, &number, k);
        if (!ui.ended) store.NextKey(index, &number, &k);
        break;
      case 2:
      case 3:
        store.AddKey(index, number + 1, k);
        break;
      case 4:
        store.DeleteKey(index, &number, k);
        break;
      default:
        store.PreviousKey(index, &number, &k);
        break;
    }
  }
  if (!ui.ended) store.CloseIndex(index);
  CheckEnd(ui);
}

}  // namespace
}  // namespace zr::store

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  namespace fs = std::filesystem;
  using namespace zr::store;
  const Input in = Decode(bytes, size);
  const fs::path dir = fs::temp_directory_path() /
                       ("zr_store_fuzz." + std::to_string(zr::platform::RandomToken()));
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return 0;
  zr::platform::VirtualClock clock(zr::platform::LocalTime{2024, 3, 5, 9, 7, 3, 0, 2});
  if (in.damage) {
    MakeFiles(in, dir, clock);
    Damage(dir / "F.DAT", in.index_part);
    Damage(dir / "F.IDX", in.index_part);
  } else {
    WriteFile(dir / "F.DAT", in.data_part);
    WriteFile(dir / "F.IDX", in.index_part);
  }
  WalkData(in, dir, clock);
  WalkIndex(in, dir, clock);
  fs::remove_all(dir, ec);
  return 0;
}

// A second station for the shared-mode tests. It opens files in shared mode
// in its own process and follows one command per line of its standard input,
// answering each with one line on its standard output:
//   data PATH SIZE        open a data file           -> ok | fail CODE
//   index PATH LENGTH     open an index (duplicates) -> ok | fail CODE
//   lock N | unlock N     lock or release record N (negative: the status
//                         record)                     -> the result number
//   get N                 get record N               -> STATUSWORD LOCKED
//   add TEXT              add a record holding TEXT  -> the record number
//   addkey N KEY          add KEY for record N       -> 1 | 0
//   find KEY              find KEY                   -> 1 N | 0
//   close                 close what is open         -> ok
//   quit                  end
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/platform/clock.h"
#include "runtime/store/store.h"

namespace {

// Writes the rows it is given and answers every question with Abort.
class StationUi final : public zr::store::FailureUi {
 public:
  void ShowRow(int row, std::string_view text) override {
    std::cout << "row " << row << ": " << text << std::endl;
  }
  void ClearRow(int) override {}
  int ReadKey() override { return 'A'; }
  void EndProgram(int exit_code) override { std::exit(exit_code); }
};

}  // namespace

int main() {
  zr::platform::VirtualClock clock(zr::platform::LocalTime{});
  StationUi ui;
  zr::store::Store store(clock, ui);
  store.switches().shared_mode = true;
  zr::store::DataFile data;
  zr::store::IndexFile index;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "quit") break;
    if (command == "data") {
      std::string path;
      int size = 0;
      in >> path >> size;
      store.OpenDataFile(data, path, size);
      if (store.success()) {
        std::cout << "ok" << std::endl;
      } else {
        std::cout << "fail " << store.status_code() << std::endl;
      }
    } else if (command == "index") {
      std::string path;
      int length = 0;
      in >> path >> length;
      store.OpenIndex(index, path, length, true);
      if (store.success()) {
        std::cout << "ok" << std::endl;
      } else {
        std::cout << "fail " << store.status_code() << std::endl;
      }
    } else if (command == "lock" || command == "unlock") {
      int32_t n = 0;
      in >> n;
      std::cout << store.LockRecord(data, n, command == "unlock") << std::endl;
    } else if (command == "get") {
      int32_t n = 0;
      in >> n;
      std::vector<uint8_t> buffer(static_cast<size_t>(data.record_size()));
      store.GetRecord(data, n, buffer.data());
      std::cout << zr::store::LoadI32(buffer.data()) << " " << store.locked_record() << std::endl;
    } else if (command == "add") {
      std::string text;
      in >> text;
      std::vector<uint8_t> buffer(static_cast<size_t>(data.record_size()));
      std::memcpy(buffer.data() + 4, text.data(), std::min(text.size(), buffer.size() - 4));
      int32_t n = 0;
      store.AddRecord(data, &n, buffer.data());
      std::cout << n << std::endl;
    } else if (command == "addkey") {
      int32_t n = 0;
      std::string text;
      in >> n >> text;
      zr::store::Key key(text);
      store.AddKey(index, n, key);
      std::cout << store.success() << std::endl;
    } else if (command == "find") {
      std::string text;
      in >> text;
      zr::store::Key key(text);
      int32_t n = 0;
      store.FindKey(index, &n, key);
      if (store.success()) {
        std::cout << "1 " << n << std::endl;
      } else {
        std::cout << "0" << std::endl;
      }
    } else if (command == "close") {
      if (data.is_open()) store.CloseDataFile(data);
      if (index.is_open()) store.CloseIndex(index);
      std::cout << "ok" << std::endl;
    } else {
      std::cout << "unknown " << command << std::endl;
    }
  }
  return 0;
}

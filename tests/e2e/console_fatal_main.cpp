// A program that ends through the record store's fatal report, for the
// terminal tests. It starts the way every program does (foundation start-up,
// the terminal console with its exit step, keyboard and screen), shows a
// framed window, creates a data file in the directory given as its argument
// and, on the key 'r', reads a record beyond the file's end. The store then
// writes ZRIOERR.OR there, runs the close-files hook, shows the fatal screen
// on the program's screen, waits for a key and ends the program through the
// exit steps with exit code 0.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "runtime/foundation/runtime.h"
#include "runtime/platform/console.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"
#include "runtime/store/failure_ui.h"
#include "runtime/store/store.h"

namespace {

using namespace zr;

// The fatal screen on the program's own screen: rows straight on the
// screen, keys through the keyboard layer, the end through the Runtime.
class ScreenFailureUi final : public store::FailureUi {
 public:
  ScreenFailureUi(screen::Screen& screen, screen::Keyboard& keyboard,
                  foundation::Runtime& runtime)
      : screen_(screen), keyboard_(keyboard), runtime_(runtime) {}

  void ShowRow(int row, std::string_view text) override {
    ClearRow(row);
    std::string coded;
    for (char c : text.substr(0, 80)) {
      coded += c;
      if (static_cast<uint8_t>(c) == 255) coded += c;  // 255 255 shows 255
    }
    screen_.WinWrite(coded, 0x07, 1, row, nullptr);
  }
  void ClearRow(int row) override { screen_.WinWrite(std::string(80, ' '), 0x07, 1, row, nullptr); }
  int ReadKey() override {
    const uint8_t key = keyboard_.KbdRead();
    return keyboard_.extended() != 0 ? 0 : key;
  }
  void EndProgram(int exit_code) override { runtime_.Exit(exit_code); }

 private:
  screen::Screen& screen_;
  screen::Keyboard& keyboard_;
  foundation::Runtime& runtime_;
};

}  // namespace

int main(int argc, char** argv) {
  foundation::Runtime rt(foundation::StartupInput::FromProcess(argc, argv));
  rt.Start();
  if (rt.args().empty()) {
    std::fprintf(stderr, "usage: console_fatal DIRECTORY\n");
    rt.Exit(2);
  }
  const std::string directory = rt.args()[0];
  std::string error;
  std::unique_ptr<platform::Console> console = platform::MakeConsole(&rt.clock(), &error);
  if (!console) {
    std::fprintf(stderr, "console_fatal: %s\n", error.c_str());
    rt.Exit(2);
  }
  rt.AttachConsole(std::move(console));

  screen::Keyboard keyboard(*rt.console(), rt.clock());
  keyboard.SetSignalCheck([&rt] { rt.EndIfSignalled(); });
  screen::ScreenEnvironment environment;
  environment.args = rt.args();
  environment.key_poll = [&keyboard] { return keyboard.KbdPoll(); };
  screen::Screen screen(*rt.console(), rt.clock(), std::move(environment));
  screen.ScrInit(&rt.exit_steps());

  screen::Window* window = screen.WinCreate({.column = 20,
                                             .row = 8,
                                             .width = 40,
                                             .height = 5,
                                             .fill_attribute = 0x1F,
                                             .border_attribute = 0x1E,
                                             .shadow_attribute = 0x08,
                                             .border = screen::kSingleFrame,
                                             .title_position = 1,
                                             .title = " Catalogue "});
  screen.WinWrite("Press r to read past the end", 0x1F, 3, 2, window);
  screen.WinSetOpen(window, true);

  ScreenFailureUi ui(screen, keyboard, rt);
  store::Store store(rt.clock(), ui);
  store.set_report_path(directory + "/ZRIOERR.OR");
  store::DataFile file;
  store.CreateDataFile(file, directory + "/KEEPSK1.DAT", 255);
  if (!store.success()) {
    rt.Exit(2);
  }
  bool file_open = true;
  store.RegisterFatalHook([&] {
    if (file_open) store.CloseDataFile(file);
    file_open = false;
  });
  rt.SetCloseFilesHook([&] {
    if (file_open) store.CloseDataFile(file);
    file_open = false;
  });

  for (;;) {
    const uint8_t key = keyboard.KbdRead();
    if (keyboard.extended() != 0) continue;
    if (key == 'q') break;
    if (key == 'r') {
      std::vector<uint8_t> record(255);
      store.GetRecord(file, 5, record.data());  // ends the program
    }
  }
  store.CloseDataFile(file);
  file_open = false;
  return 0;
}

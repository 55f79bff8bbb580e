// Feeds arbitrary bytes to MenuLoad as a menu file, both with the file kept
// open and without, then draws every menu loaded, walks its items and shows
// each item's help, and frees the set. Nothing may crash or leak.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/menus/menu_engine.h"
#include "runtime/menus/menu_set.h"
#include "runtime/menus/menu_test_bed.h"
#include "runtime/screen/screen_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace menus = zr::menus;
  for (const bool keep_open : {false, true}) {
    menus::testing::MenuTestBed bed;
    menus::MenuEnvironment environment;
    environment.operator_level = [] { return 9; };
    environment.show_help = [](zr::screen::Window*) {};
    menus::MenuEngine engine(bed.context(), environment);
    engine.MenuInit();
    menus::MenuSet set;
    menus::MenuLoadFrom(bed.screen(), set,
                        zr::screen::MakeMemorySource(std::vector<uint8_t>(data, data + size)),
                        "FUZZ.MEN", 0, 0, keep_open);
    for (int number = 1; number <= menus::kMenuSlots; ++number) {
      menus::MenuRecord* menu = set.menu(number);
      if (menu == nullptr) continue;
      engine.MenuOpenChain(set, number);
      for (size_t i = 0; i < menu->items.size(); ++i) {
        engine.MenuVertical(set, true);
        engine.MenuHorizontal(set, true);
        engine.MenuHighlight(set);
        engine.MenuHelp(set);
      }
    }
    engine.MenuFree(set);
  }
  return 0;
}

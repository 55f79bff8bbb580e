// What the data-entry program's collection windows (statistics, search by
// any word, and the list of items they lead to) share: the layers they draw
// and read keys through, texts fitted to columns, the bars of the charts,
// and the progress hint of a long pass over the catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "apps/collection/catalogue_pass.h"
#include "apps/catalogue/catalogue_files.h"
#include "runtime/fields/editor.h"
#include "runtime/manual/manual.h"
#include "runtime/platform/clock.h"
#include "runtime/screen/screen_file.h"
#include "runtime/store/store.h"

namespace zr::keepsake {

struct CollectionView {
  fields::FieldContext context;
  store::Store& store;
  catalogue::CatalogueFiles& files;
  platform::Clock& clock;
  manual::Manual& manual;
  // The program's help file (may hold no window for an id).
  screen::ScreenFile& help_file;
};

// Help windows of KEEPSAKE.ZRH for the collection windows.
inline constexpr int kStatisticsHelpWindow = 12;
inline constexpr int kItemListHelpWindow = 13;
// The heading of the manual's page on both features: F1 in their help
// opens the manual there.
inline constexpr std::string_view kCollectionManualHeading = "Totals and Statistics";

// text cut or padded with spaces to width columns (left-aligned), or
// right-aligned.
std::string FitLeft(std::string_view text, int width);
std::string FitRight(std::string_view text, int width);

// A bar of width cells for fraction (0..1) of the whole: full blocks (219),
// a half block (221) for the odd half, light shading (176) for the rest.
std::string Bar(double fraction, int width);

// Makes the manual open (next time) at the page on the collection
// features; reads the manual's tables first when it is only opened.
void PointManualAtCollection(manual::Manual& manual);

// The context help of a collection window: the help window id of the help
// file, with F1 inside it opening the manual at the collection page.
void CollectionHelp(const CollectionView& view, int window_id);

// Shows "text NN%" as a hint once a pass has run half a second (through the
// program's clock), and brings it to the terminal at once; removed when
// the pass ends.
class PassProgressHint final : public collection::PassObserver {
 public:
  PassProgressHint(const CollectionView& view, std::string text);
  ~PassProgressHint() override;
  void Progress(int64_t done, int64_t total) override;

 private:
  const CollectionView& view_;
  std::string text_;
  collection::ProgressGate gate_;
  bool shown_ = false;
};

}  // namespace zr::keepsake

// The photo view: an item's photos one at a time over the whole screen.
//
// A framed window covers the screen: on its first line the item's type and
// description, below them the photo, drawn by the console over the blank
// cells of the picture area, and on the last line "Photo n of m" with the
// photo's name and the keys. Left and Right (also Up and Down, PgUp and
// PgDn) step through the photos, Home and End go to the first and last,
// Esc goes back: the window is removed and the screen shows exactly what it
// showed before. A photo that is missing or cannot be read gets a framed
// box that says so in the picture area instead.
//
// The photos are the memo's "Photo: NAME" lines (apps/photos); an item
// without any gets a message box and no window.
#pragma once

#include <string>
#include <string_view>

#include "apps/catalogue/item_record.h"
#include "apps/catalogue/memo_text.h"
#include "runtime/fields/dialogs.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"

namespace zr::keepsake {

inline constexpr std::string_view kNoPhotosText =
    "This item has no photos (a memo line \"Photo: NAME\" names one)";
inline constexpr uint8_t kPhotoFrameAttribute = 0x1F;
inline constexpr uint8_t kPhotoAreaAttribute = 0x07;
inline constexpr uint8_t kPhotoTitleAttribute = 0x0F;
inline constexpr uint8_t kPhotoStatusAttribute = 0x70;
inline constexpr uint8_t kPhotoProblemAttribute = 0x4F;

class PhotoView {
 public:
  // All must outlive the view.
  PhotoView(const fields::FieldContext& context, screen::Screen& screen,
            screen::Keyboard& keyboard)
      : context_(context), screen_(screen), keyboard_(keyboard) {}

  // Shows the photos that memo names, of the item in record, from the
  // photos folder of data_dir, until Esc.
  void Show(std::string_view data_dir, const catalogue::ItemRecord& record,
            const catalogue::MemoText& memo);

 private:
  // Draws photo i (from 0) of names into the window.
  void Draw(screen::Window* window, std::string_view data_dir,
            const std::vector<std::string>& names, size_t i);
  void DrawProblem(screen::Window* window, const std::string& name, const std::string& reason);

  fields::FieldContext context_;
  screen::Screen& screen_;
  screen::Keyboard& keyboard_;
};

}  // namespace zr::keepsake

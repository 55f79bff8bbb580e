/*
 * Writes a message box as one flushed line, ignoring the seconds.
 */
#include "runtime/foundation/ui_hooks.h"

namespace zr::foundation {

void StderrUiHooks::MessageBox(std::string_view title, std::string_view text, int) {
  out_ << title << ": " << text << std::endl;
}

}  // namespace zr::foundation

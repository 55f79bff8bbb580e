// The context help box: a field's help window shown until a key, with the
// way into the online manual (F1) when the program has one. The field
// editor shows it on F1; so do the character picker and the dialogs.
#pragma once

#include <string_view>

#include "runtime/fields/field_context.h"
#include "runtime/screen/window.h"

namespace zr::fields {

inline constexpr std::string_view kNoHelpText =
    "No \"Context Sensitive Help\" has been defined for this item.";
// The mark on the help window's bottom frame when the manual can be opened
// (code page 437: 221, text, 222).
inline constexpr std::string_view kOnlineManualMark = "\xDD" "F1-Online Manual" "\xDE";

// Shows a help window (or, with none, the box saying no help is defined),
// waits for a key and closes it. F1 opens the online manual through the
// state's manual hook when a manual is available, then shows the given
// help window again. Gives the help window (still owned by the caller); a
// box made here is disposed before returning.
screen::Window* ContextHelp(const FieldContext& context, screen::Window* help);

}  // namespace zr::fields

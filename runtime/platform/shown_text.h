// Text from outside (file contents, CSV headers, file names) made safe to
// write on a terminal: control characters are shown escaped, never sent.
#pragma once

#include <string>
#include <string_view>

namespace zr::platform {

// Copies text, writing C0 controls (but tab), DEL and the C1 controls
// (U+0080..U+009F in UTF-8, or a lone byte 0x80..0x9F) as \xHH, and a
// backslash as itself. Every other byte is kept, so UTF-8 text shows as it is.
std::string EscapeControls(std::string_view text);

}  // namespace zr::platform

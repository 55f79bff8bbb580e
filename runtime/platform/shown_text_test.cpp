/*
 * Runs EscapeControls over a table of inputs and compares each result with the exact expected
 * bytes.
 */
#include "runtime/platform/shown_text.h"

#include <gtest/gtest.h>

namespace zr::platform {
namespace {

TEST(EscapeControlsTest, ControlsAreShownAndTextIsKept) {
  struct Case {
    // A std::string carries its length, so the case with an embedded NUL keeps all 5 bytes instead
    // of ending after "nul".
    std::string in;
    std::string out;
  } cases[] = {
      {"TYPE_OF_ITEM", "TYPE_OF_ITEM"},
      {"\x1b]0;title\x07\x1b[2J", "\\x1B]0;title\\x07\\x1B[2J"},
      {"caf\xC3\xA9 \xE2\x80\x99", "caf\xC3\xA9 \xE2\x80\x99"},  // UTF-8 stays
      {"a\xC2\x9B" "2Jb", "a\\xC2\\x9B2Jb"},                       // C1 CSI
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"tab\there\x7F", "tab\there\\x7F"},
      {"line\nbreak\r", "line\\x0Abreak\\x0D"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace zr::platform

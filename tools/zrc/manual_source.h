// The source form of the manual file (.MAN): a light markup of chapters and
// pages from which the compiler builds the page and chapter tables, the
// overview and the alphabetical index.
//
//   manual
//   title "The Keepsake Manual"
//   style heading yellow on blue      a name for a colour used in lines
//
//   chapter "Getting Started"
//   page "Welcome"                    a titled page is listed in the overview
//     index "Welcome"                 index entries that lead to this page
//     see "Adding Items" "The Form"   cross references (index entries)
//     |{heading}Welcome to Keepsake   the page's lines, as shown
//     |Text with a {key}key{normal} in another colour.
//   page                              an untitled page continues the last
//
// In lines: {NAME} or {COLOUR on COLOUR} colours the rest of the line,
// {=NAME} also the lines after it; {N*C} repeats the character C N times;
// {#HH} is the code page 437 byte HH as stored; {{ is a plain "{".
// The overview lists every chapter with its first page and, indented, every
// titled page. The index lists every entry with its pages, sorted without
// regard to case; entries begin with a capital letter or a digit and hold no
// comma. "overview ... end" and "index-lines ... end" blocks give those
// sections verbatim instead.
#pragma once

#include <string>
#include <vector>

#include "runtime/manual/manual_file_format.h"
#include "tools/zrc/source_text.h"

namespace zr::zrc {

bool CompileManualSource(const std::vector<SourceLine>& lines,
                         manual::format::ManualImage* image,
                         CompileError* error);
std::string DecompileManualFile(const manual::format::ManualImage& image);

}  // namespace zr::zrc

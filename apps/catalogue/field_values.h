// Values from outside the form (an import file) into their stored form, and
// stored values back into plain text.
//
// The form's pictures decide what a field can hold; these rules apply the
// same pictures to a whole value at once, and refuse a value that cannot be
// stored as it stands instead of changing it:
//
//   character fields  trailing spaces dropped; at most the field's length;
//                     "U" pictures (TYPE_OF_ITEM, SOURCE_MFR) upper-case
//                     every letter through the keyboard layer's case table
//                     (accented letters of code page 437 too)
//   numeric fields    a whole number, optional sign, optional fraction of
//                     zeros ("12.00"); -999999999 to 9999999999; stored
//                     right-aligned in 10 characters; empty means 0
//   DATE_PURCHASED    empty, or MM/DD/YYYY as typed on the form (digits or
//                     spaces in the 8 positions), or the 8 positions alone;
//                     stored as the 8 positions, no calendar check
//   MEMOS             lines of at most 30 characters; a longer line is
//                     wrapped at its last space within the width (or cut at
//                     the width when it has none); at most 136 lines
//
// All texts here are code page 437 bytes.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "apps/catalogue/item_record.h"
#include "apps/catalogue/memo_text.h"

namespace zr::catalogue {

// Stores text as the value of a character or numeric field. False, with the
// reason in *reason and the record unchanged, when the value cannot be stored.
bool StoreFieldValue(Field f, std::string_view text, ItemRecord* record, std::string* reason);

// The plain text of a stored value: character fields without trailing
// spaces; numbers without padding; the date with its slashes, or empty when
// blank.
std::string PlainFieldValue(const ItemRecord& record, Field f);

// Fills memo from its lines (each without line-break characters). False,
// with the reason and the memo blank, when they do not fit the memo.
bool StoreMemoLines(std::span<const std::string> lines, MemoText* memo, std::string* reason);

// The memo's lines without trailing spaces, trailing blank lines dropped (a
// blank memo has none).
std::vector<std::string> PlainMemoLines(const MemoText& memo);

}  // namespace zr::catalogue

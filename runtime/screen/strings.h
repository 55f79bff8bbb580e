// The string routines of the screen and field layers: filling up, centring,
// trimming and shortening texts.
//
// Texts are byte strings in code page 437. The system's texts hold at most
// kMaxText characters (they are stored behind one length byte), so the
// routines that add blanks or repeat a character never make a text longer
// than that; none of them ever cuts the text it is given. A blank is the
// space character.
#pragma once

#include <string>
#include <string_view>

namespace zr::screen {

inline constexpr int kMaxText = 255;

// n copies of c; empty when n is 0 or less, at most kMaxText characters.
std::string StrRepeat(int n, char c);

// t with every blank removed.
std::string StrNoSpaces(std::string_view t);
// t without its trailing / leading blanks.
std::string StrTrimRight(std::string_view t);
std::string StrTrimLeft(std::string_view t);

// When t is shorter than w (w held to kMaxText): t followed by blanks up to
// width w when right is true, blanks followed by t when it is false.
// Otherwise t unchanged, never cut.
std::string StrPad(std::string_view t, int w, bool right);

// When t is shorter than w (w held to kMaxText): (w - length) / 2 blanks
// (rounded down), t, then blanks up to width w, so the odd blank goes to the
// right. Otherwise t unchanged.
std::string StrCentre(std::string_view t, int w);

// t when it has at most room characters; otherwise t shortened in the
// middle to at most room characters, "..." standing for what was left out:
// the first path component and as much of the end as fits, the end starting
// at a "/" where one lies in it ("/home/.../data/KEEPSAKE"). For a path shown
// in a row of limited room. Empty when room is 0 or less.
std::string StrShortenMiddle(std::string_view t, int room);

// True when t holds nothing but blanks (also when it is empty).
bool StrIsBlank(std::string_view t);

// t with c inserted before its first non-blank character (at the end when
// there is none).
std::string StrInsertLead(char c, std::string_view t);

}  // namespace zr::screen

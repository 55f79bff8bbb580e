// The launch request: what the menu program asks the menu launcher to run,
// in three texts of the global variable space (launch program, launch
// parameters, restart arguments; runtime/foundation/global_space.h).
//
// The launch parameters and the restart arguments are command lines of
// words. The launcher splits them into the program's arguments itself; no
// shell sees them, so no character in them can change what is run. The
// word syntax is small and has no escapes:
//   - words are separated by runs of blanks;
//   - '...' stands for the characters between the single quotes as they
//     are, "..." likewise between double quotes;
//   - quoted pieces and unquoted characters next to each other form one
//     word ("a'b c'd" is the word "ab cd");
//   - a quote with no closing partner is an ordinary character (the
//     parameters "O'Brien file" are the words "O'Brien" and "file").
// QuoteWord writes any text (save line ends and the zero byte, which are
// refused) so that SplitWords gives it back as one word.
//
// In the restart arguments the item title travels as one word with the
// character 168 standing for each blank.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/foundation/global_space.h"

namespace zr::qx {

inline constexpr char kBlankStandIn = static_cast<char>(168);
inline constexpr std::string_view kNotFoundProgram = "NOTFOUND.EXE";
inline constexpr int kExitRunFlagged = 98;
inline constexpr int kExitHandOver = 99;

// The text as one word; nullopt when it holds a line end or a zero byte.
std::optional<std::string> QuoteWord(std::string_view text);
// The words of a command line.
std::vector<std::string> SplitWords(std::string_view line);
// The words quoted and joined by blanks; nullopt when one cannot be quoted.
std::optional<std::string> JoinWords(const std::vector<std::string>& words);

// Title to argument and back: blank to 168, 168 to blank.
std::string EncodeTitle(std::string_view title);
std::string DecodeTitle(std::string_view argument);

// "<menu file> -AE<menu number> <title>", the menu file and the title
// quoted as words; nullopt when either cannot be quoted.
std::optional<std::string> RestartArguments(std::string_view menu_file, int menu_number,
                                            std::string_view title);

struct LaunchRequest {
  std::string program;
  std::string parameters;
  std::string restart_arguments;
};

// Writes the request into the block. False with *error, and the block
// unchanged, when a text does not fit its field (79, 128, 255 characters).
bool WriteLaunchRequest(foundation::GlobalSpaceView block, const LaunchRequest& request,
                        std::string* error);
LaunchRequest ReadLaunchRequest(const foundation::GlobalSpaceView& block);

}  // namespace zr::qx

// The switch for several stations on one catalogue.
//
// Every program that opens the catalogue runs its record store in shared
// mode (records and index pages read from the files, status records written
// at once, byte-range locks between the stations) when it is started with
// the switch -SHARED (or /SHARED, in any case) or with ZRSHARED=1 in its
// environment. Without it the program has the catalogue to itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/env.h"

namespace zr::foundation {

inline constexpr std::string_view kSharedSwitch = "SHARED";
inline constexpr std::string_view kSharedVariable = "ZRSHARED";

// True when args hold the switch or the environment says ZRSHARED=1.
bool SharedModeAsked(const std::vector<std::string>& args, const platform::Environment& env);

}  // namespace zr::foundation

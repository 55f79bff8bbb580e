// What a program says on the standard error when the catalogue's lock file
// keeps it from its work: another program holds the catalogue, the lock
// file cannot be taken, or the catalogue was not closed properly and the
// program does not work on such a one. The screen has its own box; this is
// the line the user (or the script that started the program) finds once
// the terminal is given back.
#pragma once

#include <string>
#include <string_view>

#include "apps/catalogue/catalogue_lock.h"

namespace zr::catalogue {

// The line for the outcome of lock.Take or lock.TakeToRead on the
// catalogue in dir (kTaken: the catalogue was not closed properly):
//   "the catalogue in DIR is in use by keepsake (pid 123)"
//   "cannot take KEEPSK1.LCK in DIR: TEXT OF THE CODE"
//   "the catalogue in DIR was not closed properly: run the recovery program (salvo) first"
std::string LockRefusalText(const CatalogueLock& lock, CatalogueLock::Outcome outcome,
                            std::string_view dir);

// For a command-line program that only reads the catalogue in dir: takes
// lock as lock.TakeToRead(dir, beside_stations) does and gives "" when the
// program may read, or else the line it ends on (exit code 1) without
// reading anything: another program holds the catalogue, the lock file
// cannot be taken, or the catalogue was not closed properly (its index
// files may miss items, so nothing read from it may pass for whole):
//   "DIR: The catalogue is in use by keepsake (pid 123). Try again when it has ended."
//   "DIR: cannot take KEEPSK1.LCK"
//   "DIR: The catalogue was not closed properly: run the recovery program first."
std::string TakeToReadOrRefuse(CatalogueLock& lock, std::string_view dir, bool beside_stations);

}  // namespace zr::catalogue

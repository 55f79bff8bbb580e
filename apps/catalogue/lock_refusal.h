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

}  // namespace zr::catalogue

/*
 * Words the messages a program shows when it may not use the catalogue. LockRefusalText describes
 * an outcome the caller already has, while TakeToReadOrRefuse takes the lock itself and returns an
 * empty string when reading may go ahead.
 */
#include "apps/catalogue/lock_refusal.h"

#include "runtime/store/store.h"

namespace zr::catalogue {

std::string LockRefusalText(const CatalogueLock& lock, CatalogueLock::Outcome outcome,
                            std::string_view dir) {
  const std::string where(dir);
  switch (outcome) {
    case CatalogueLock::Outcome::kInUse: {
      const LockHolder& holder = lock.holder();
      // The holder is named only if both its program and a positive pid are known.
      if (holder.program.empty() || holder.pid <= 0) {
        return "the catalogue in " + where + " is in use by another program";
      }
      return "the catalogue in " + where + " is in use by " + holder.program + " (pid " +
             std::to_string(holder.pid) + ")";
    }
    case CatalogueLock::Outcome::kFailed:
      return "cannot take " + std::string(kLockFileName) + " in " + where + ": " +
             std::string(store::CodeText(lock.error()));
    // A taken lock leads to the recovery message below, so call this for kTaken only when the
    // catalogue was not closed properly.
    case CatalogueLock::Outcome::kTaken:
      break;
  }
  return "the catalogue in " + where +
         " was not closed properly: run the recovery program (salvo) first";
}

std::string TakeToReadOrRefuse(CatalogueLock& lock, std::string_view dir, bool beside_stations) {
  const std::string where(dir);
  switch (lock.TakeToRead(dir, beside_stations)) {
    case CatalogueLock::Outcome::kTaken:
      break;
    case CatalogueLock::Outcome::kInUse:
      return where + ": " + lock.InUseText() + " Try again when it has ended.";
    case CatalogueLock::Outcome::kFailed:
      return where + ": cannot take " + std::string(kLockFileName);
  }
  // Asked only once the lock is taken; the lock is not released here when recovery is needed.
  if (lock.not_closed_properly()) return where + ": " + std::string(kNeedsRecoveryText);
  return "";
}

}  // namespace zr::catalogue

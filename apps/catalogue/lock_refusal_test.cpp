/*
 * Checks the refusal lines against real conflicts made inside one process: several CatalogueLock
 * objects, each under its own program name, compete for the test's directory. The expected pid is
 * therefore the test's own, and only the name tells the holder from the asker. The first test
 * words an outcome already known, while the second lets TakeToReadOrRefuse take the lock itself.
 */
#include "apps/catalogue/lock_refusal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "apps/catalogue/test_catalogue.h"

namespace zr::catalogue {
namespace {

using Outcome = CatalogueLock::Outcome;

class LockRefusalTest : public testing::CatalogueTest {};

TEST_F(LockRefusalTest, SaysWhoHoldsTheCatalogueOrWhyTheLockCannotBeHad) {
  CatalogueLock holder("salvo");
  ASSERT_EQ(holder.Take(Dir(), platform::LockMode::kExclusive), Outcome::kTaken);
  CatalogueLock second("keepsake");
  ASSERT_EQ(second.Take(Dir(), platform::LockMode::kExclusive), Outcome::kInUse);
  // The refused lock is the one asked, yet the line must name salvo, the holder, and not keepsake.
  EXPECT_EQ(LockRefusalText(second, Outcome::kInUse, Dir()),
            "the catalogue in " + Dir() + " is in use by salvo (pid " + std::to_string(::getpid()) +
                ")");
  holder.Release();

  // A data path that names a file: no lock file can be made under it.
  const std::string file = Path("item.txt");
  std::ofstream(file) << "not a directory";
  CatalogueLock third("keepsake");
  ASSERT_EQ(third.Take(file, platform::LockMode::kExclusive), Outcome::kFailed);
  const std::string failed = LockRefusalText(third, Outcome::kFailed, file);
  EXPECT_EQ(failed.rfind("cannot take KEEPSK1.LCK in " + file + ": ", 0), 0u) << failed;
  EXPECT_EQ(failed.find("UNRECOGNIZED"), std::string::npos) << failed;

  // No Take is called on this lock: for kTaken the line needs just the outcome and the directory.
  CatalogueLock fourth("ksheet");
  EXPECT_EQ(LockRefusalText(fourth, Outcome::kTaken, Dir()),
            "the catalogue in " + Dir() +
                " was not closed properly: run the recovery program (salvo) first");
}

TEST_F(LockRefusalTest, AReaderIsRefusedAHeldOrNotClosedCatalogueAndLetInOtherwise) {
  {
    // The block ends this reader's life before the writer below asks for exclusive use.
    CatalogueLock reader("keepsake-html");
    EXPECT_EQ(TakeToReadOrRefuse(reader, Dir(), false), "");
    EXPECT_TRUE(reader.held());
  }
  CatalogueLock writer("keepsake");
  ASSERT_EQ(writer.Take(Dir(), platform::LockMode::kExclusive), Outcome::kTaken);
  {
    CatalogueLock reader("keepsake-stats");
    EXPECT_EQ(TakeToReadOrRefuse(reader, Dir(), false),
              Dir() + ": The catalogue is in use by keepsake (pid " + std::to_string(::getpid()) +
                  "). Try again when it has ended.");
  }
  writer.Abandon();  // as a kill leaves it: the writer's text, no lock
  // The lock is free by now, so the refusal rests on the text left behind, and beside_stations
  // makes no exception to it.
  for (const bool beside_stations : {false, true}) {
    CatalogueLock reader("keepsake-find");
    EXPECT_EQ(TakeToReadOrRefuse(reader, Dir(), beside_stations),
              Dir() + ": " + std::string(kNeedsRecoveryText))
        << beside_stations;
  }
  const std::string file = Path("item.txt");
  std::ofstream(file) << "not a directory";
  CatalogueLock reader("keepsake-csv");
  // Unlike the line of LockRefusalText for the same failure, this one ends without the text of the
  // code.
  EXPECT_EQ(TakeToReadOrRefuse(reader, file, false), file + ": cannot take KEEPSK1.LCK");
}

}  // namespace
}  // namespace zr::catalogue

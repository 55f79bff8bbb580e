#include "runtime/store/file_handles.h"

#include <gtest/gtest.h>

#include "runtime/platform/file.h"

namespace zr::store {
namespace {

TEST(FileHandleTableTest, RaisesTheLimitAndPutsItBack) {
  // Start from a low limit, as a shell may hand one over.
  const int64_t original = platform::OpenFileLimit();
  ASSERT_EQ(platform::SetOpenFileLimit(64), 0);
  FileHandleTable table;
  EXPECT_EQ(table.Install(), 0);
  EXPECT_GE(platform::OpenFileLimit(), kFileHandles);
  table.Restore();
  EXPECT_EQ(platform::OpenFileLimit(), 64);
  table.Restore();  // a second restore changes nothing
  EXPECT_EQ(platform::OpenFileLimit(), 64);
  platform::SetOpenFileLimit(original);
}

}  // namespace
}  // namespace zr::store

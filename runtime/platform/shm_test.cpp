/*
 * Checks SharedBlock against real shared memory objects. The fixture keeps one 539-byte block,
 * whose object TearDown removes by token. OpenFd gives a test its own descriptor on that object,
 * to inspect it or to change what a later Open meets.
 */
#include "runtime/platform/shm.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

namespace zr::platform {
namespace {

// Makes a shared object and removes it at the end of the test.
class ShmTest : public ::testing::Test {
 protected:
  void TearDown() override {
    std::string ignored;
    if (block_) SharedBlock::Remove(block_->token(), &ignored);
  }
  void Create() {
    std::string error;
    block_ = SharedBlock::Create(539, &error);
    ASSERT_NE(block_, nullptr) << error;
  }
  int OpenFd() {
    return shm_open(SharedBlockName(block_->token()).c_str(), O_RDWR, 0);
  }
  std::unique_ptr<SharedBlock> block_;
};

TEST_F(ShmTest, NameIsEightLowerCaseHexDigits) {
  EXPECT_EQ(SharedBlockName(0x00ABCDEFu), "/zrgv-00abcdef");
  EXPECT_EQ(SharedBlockName(0xFFFFFFFFu), "/zrgv-ffffffff");
}

TEST_F(ShmTest, CreatedWithMode0600AndSharedBetweenMappings) {
  // The umask takes bits away from a new object's mode; at 0 it cannot hide a mode wider than
  // 0600. It is process-wide, so it is put back at once.
  const mode_t old_mask = umask(0);
  Create();
  umask(old_mask);
  const int fd = OpenFd();
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(fstat(fd, &st), 0);
  close(fd);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 539);

  std::string reason;
  auto other = SharedBlock::Open(block_->token(), 539, &reason);
  ASSERT_NE(other, nullptr) << reason;
  block_->data()[31] = 5;
  EXPECT_EQ(other->data()[31], 5);
}

TEST_F(ShmTest, RefusesBlocksOthersCouldWriteOrOwn) {
  Create();
  std::string reason;
  const int fd = OpenFd();
  ASSERT_GE(fd, 0);
  // 0620 lets the group write, 0602 others, 0666 both.
  for (mode_t mode : {0620, 0602, 0666}) {
    ASSERT_EQ(fchmod(fd, mode), 0);
    EXPECT_EQ(SharedBlock::Open(block_->token(), 539, &reason), nullptr) << std::oct << mode;
    EXPECT_NE(reason.find("writable by group or others"), std::string::npos) << reason;
  }
  ASSERT_EQ(fchmod(fd, 0640), 0);
  EXPECT_NE(SharedBlock::Open(block_->token(), 539, &reason), nullptr) << "readable by group is fine";
  // Giving an object to another user needs privilege, so this part runs as root only. The mode
  // returns to 0600 first, leaving ownership as the reason to refuse.
  if (geteuid() == 0) {
    ASSERT_EQ(fchmod(fd, 0600), 0);
    ASSERT_EQ(fchown(fd, 65534, 65534), 0);
    EXPECT_EQ(SharedBlock::Open(block_->token(), 539, &reason), nullptr);
    EXPECT_NE(reason.find("owned by another user"), std::string::npos) << reason;
  }
  close(fd);
}

TEST_F(ShmTest, RefusesMissingAndTooSmallObjects) {
  Create();
  std::string reason;
  // One byte more than the block was created with.
  EXPECT_EQ(SharedBlock::Open(block_->token(), 540, &reason), nullptr);
  EXPECT_NE(reason.find("too small"), std::string::npos) << reason;
  const uint32_t token = block_->token();
  std::string error;
  ASSERT_TRUE(SharedBlock::Remove(token, &error)) << error;
  EXPECT_EQ(SharedBlock::Open(token, 539, &reason), nullptr);
  // The object is already removed; an empty block_ keeps TearDown from removing it again.
  block_.reset();
}

}  // namespace
}  // namespace zr::platform

/*
 * Checks how a block is found from command-line arguments and what a program gets when there is
 * none. TestBlocks makes shared blocks whose tokens become arguments; FindBlockOnCommandLine
 * searches these and notes in looked_at the candidates it considered. The tests then compare the
 * found block with the maker's own memory, since both must show the same bytes.
 */
#include "runtime/foundation/global_block.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include "runtime/foundation/test_blocks.h"

namespace zr::foundation {
namespace {

TEST(FindBlockTest, NoArgumentGivesNothingAndPrivateBlockHasDefaults) {
  std::vector<BlockArgument> looked_at;
  // Neither argument begins with "ZRGV", so no candidate is recorded; an unrelated argument is not
  // reported as a rejected block.
  EXPECT_EQ(FindBlockOnCommandLine({"/data/", "-LCD"}, kGlobalSpaceSignature, &looked_at), nullptr);
  EXPECT_TRUE(looked_at.empty());
  auto own = GlobalBlock::MakePrivate(kGlobalSpaceSignature, "KEEPSAKE");
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->is_private());
  EXPECT_EQ(own->view().operator_name(), "********");
  EXPECT_EQ(own->view().security_level(), 0);
  EXPECT_EQ(own->view().company_name(), "Fenwick Lane Systems");
  EXPECT_EQ(own->view().system_name(), "KEEPSAKE");
  EXPECT_TRUE(HoldsSignature(own->data(), kGlobalSpaceSignature));
}

TEST(FindBlockTest, FirstValidOfSeveralArgumentsWins) {
  TestBlocks blocks;
  platform::SharedBlock* unsigned_block = blocks.Make(7, /*with_signature=*/false);
  platform::SharedBlock* first = blocks.Make(5);
  platform::SharedBlock* second = blocks.Make(9);
  ASSERT_TRUE(unsigned_block && first && second);
  const std::vector<std::string> args = {
      "/data/",
      "ZRGV123",                                   // too short
      "zrgv" + EncodeAddress(first->token()),      // wrong case: not looked at
      BlockArgumentFor(unsigned_block->token()),   // no signature
      BlockArgumentFor(first->token()) + "extra",  // characters after the 8th ignored
      BlockArgumentFor(second->token()),
  };
  std::vector<BlockArgument> looked_at;
  auto block = FindBlockOnCommandLine(args, kGlobalSpaceSignature, &looked_at);
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(block->is_private());
  EXPECT_EQ(block->token(), first->token());
  EXPECT_EQ(block->view().security_level(), 5);
  // Three of the six arguments are recorded: index 1 is too short, 3 lacks the signature and 4 is
  // accepted. Index 2 fails on the case of its prefix, and 5 is absent because the search stops at
  // the first valid block.
  ASSERT_EQ(looked_at.size(), 3u);
  EXPECT_EQ(looked_at[0].index, 1u);
  EXPECT_FALSE(looked_at[0].accepted);
  EXPECT_EQ(looked_at[1].index, 3u);
  EXPECT_NE(looked_at[1].reason.find("no signature"), std::string::npos) << looked_at[1].reason;
  EXPECT_TRUE(looked_at[2].accepted);
  // The same memory: a change is seen by the block's maker.
  block->view().set_security_level(3);
  EXPECT_EQ(first->data()[kSecurityLevelOffset], 3);
}

TEST(FindBlockTest, BlockOthersCouldWriteIsTreatedAsNoBlock) {
  TestBlocks blocks;
  platform::SharedBlock* shared = blocks.Make(5);
  ASSERT_NE(shared, nullptr);
  const int fd = shm_open(platform::SharedBlockName(shared->token()).c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  // Group write permission alone must disqualify the block; nothing else about it has changed.
  ASSERT_EQ(fchmod(fd, 0660), 0);
  std::vector<BlockArgument> looked_at;
  EXPECT_EQ(FindBlockOnCommandLine({BlockArgumentFor(shared->token())}, kGlobalSpaceSignature, &looked_at),
            nullptr);
  ASSERT_EQ(looked_at.size(), 1u);
  EXPECT_NE(looked_at[0].reason.find("writable by group or others"), std::string::npos);
  // Giving an object to another owner needs root, so this half runs only there. The mode goes back
  // to 0600 first, which leaves the owner as the ground for refusal.
  if (geteuid() == 0) {
    ASSERT_EQ(fchmod(fd, 0600), 0);
    ASSERT_EQ(fchown(fd, 65534, 65534), 0);
    EXPECT_EQ(FindBlockOnCommandLine({BlockArgumentFor(shared->token())}, kGlobalSpaceSignature, nullptr),
              nullptr);
  }
  close(fd);
}

TEST(FindBlockTest, ZeroTerminatedBlockIsAcceptedAndConvertedOnReceipt) {
  TestBlocks blocks;
  platform::SharedBlock* shared = blocks.Make(0, /*with_signature=*/false);
  ASSERT_NE(shared, nullptr);
  uint8_t* b = shared->data();
  std::memcpy(b, "TOLLGATE\0", 9);
  std::memcpy(b + kOperatorName.offset, "MARTA\0", 6);
  std::memcpy(b + kSystemName.offset, "QX\0", 3);
  b[kSecurityLevelOffset] = 6;
  std::memcpy(b + kCompanyName.offset, "Harbour Antiques\0", 17);
  std::memcpy(b + kLaunchProgram.offset, "\0", 1);
  // Without this byte the texts would be taken as length-prefixed: 'M' (77) would be read as a
  // length and cut to 8.
  b[kStringFormOffset] = kStringFormZeroTerminated;
  auto block = FindBlockOnCommandLine({BlockArgumentFor(shared->token())}, kGlobalSpaceSignature, nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->view().operator_name(), "MARTA");
  EXPECT_EQ(block->view().system_name(), "QX");
  EXPECT_EQ(block->view().company_name(), "Harbour Antiques");
  EXPECT_EQ(block->view().security_level(), 6);
  EXPECT_EQ(b[kStringFormOffset], kStringFormPrefixed) << "converted in the shared memory itself";
  // The length byte has replaced 'M', and the five characters have moved up by one.
  EXPECT_EQ(b[kOperatorName.offset], 5);
}

}  // namespace
}  // namespace zr::foundation

#include "runtime/store/page_stack.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <utility>

#include "runtime/store/store.h"

namespace zr::store {
namespace {

// The slot lookup against a plain map, through many assignments and frees
// of pages of several indexes (the lookup's hash table must keep finding
// every page while others come and go around it).
TEST(PageStackTest, FindsEveryAssignedPageAndNoOther) {
  PageStack ps;
  IndexFile owners[3];
  std::map<std::pair<const IndexFile*, int32_t>, int> model;  // page -> slot
  std::mt19937 rng(7);
  for (int step = 0; step < 100000; ++step) {
    IndexFile* owner = &owners[rng() % 3];
    const auto number = static_cast<int32_t>(1 + rng() % 80);
    const auto it = model.find({owner, number});
    const int found = ps.Find(owner, number);
    ASSERT_EQ(found, it == model.end() ? -1 : it->second) << "step " << step;
    if (rng() % 4 == 0) {
      // Frees a slot, used or not.
      const int slot = static_cast<int>(rng() % PageStack::kSlots);
      if (ps.owner(slot) != nullptr) model.erase({ps.owner(slot), ps.number(slot)});
      ps.Free(slot);
    } else if (found < 0) {
      // Gives the least recently used slot to the page, as a miss does.
      const int slot = ps.Oldest();
      if (ps.owner(slot) != nullptr) model.erase({ps.owner(slot), ps.number(slot)});
      ps.Assign(slot, owner, number);
      ps.Touch(slot);
      model[{owner, number}] = slot;
    } else {
      ps.Touch(found);
    }
  }
  // The use order still holds every slot once.
  std::set<int> order;
  for (int i = 0; i < PageStack::kSlots; ++i) order.insert(ps.OrderAt(i));
  EXPECT_EQ(order.size(), static_cast<size_t>(PageStack::kSlots));
  for (int i = 0; i < PageStack::kSlots; ++i) ps.Free(i);
}

}  // namespace
}  // namespace zr::store

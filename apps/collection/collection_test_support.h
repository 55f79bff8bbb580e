// Test support: items built field by field, and a catalogue in a scratch
// directory to run passes over.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/field_values.h"
#include "apps/catalogue/item_record.h"
#include "apps/catalogue/memo_chain.h"
#include "apps/catalogue/test_catalogue.h"

namespace zr::collection::testing {

struct ItemValues {
  ItemValues(std::string type_ = "", std::string description_ = "", std::string maker_ = "",
           std::string value_ = "0", std::string date_ = "", std::string cost_ = "0",
           std::string notes_ = "")
      : type(std::move(type_)), description(std::move(description_)), maker(std::move(maker_)),
        value(std::move(value_)), date(std::move(date_)), cost(std::move(cost_)),
        notes(std::move(notes_)) {}
  std::string type;
  std::string description;
  std::string maker;
  std::string value;  // as typed (plain number)
  std::string date;   // MM/DD/YYYY, or empty
  std::string cost;
  std::string notes;
};

// An item record with the fields stored as the form stores them.
inline catalogue::ItemRecord MakeItem(const ItemValues& s) {
  using catalogue::Field;
  catalogue::ItemRecord r;
  r.Clear();
  r.set_status_word(0);
  std::string reason;
  catalogue::StoreFieldValue(Field::kTypeOfItem, s.type, &r, &reason);
  catalogue::StoreFieldValue(Field::kDescription, s.description, &r, &reason);
  catalogue::StoreFieldValue(Field::kSourceMfr, s.maker, &r, &reason);
  catalogue::StoreFieldValue(Field::kNotes, s.notes, &r, &reason);
  catalogue::StoreFieldValue(Field::kCurrentValue, s.value, &r, &reason);
  catalogue::StoreFieldValue(Field::kOriginalCost, s.cost, &r, &reason);
  catalogue::StoreFieldValue(Field::kDatePurchased, s.date, &r, &reason);
  return r;
}

// A new catalogue in the test's scratch directory.
class CollectionTest : public catalogue::testing::CatalogueTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(files_.Open(catalogue::CataloguePaths::In(Dir())));
    chains_ = std::make_unique<catalogue::MemoChains>(store_, files_.data());
  }
  void TearDown() override { EXPECT_FALSE(Failed()) << (ui_.rows.empty() ? "" : ui_.rows[0]); }

  // Adds an item (with its memo, when given) and gives its record number.
  int32_t Add(const ItemValues& values, const catalogue::MemoText* memo = nullptr) {
    catalogue::ItemRecord r = MakeItem(values);
    if (memo != nullptr) r.set_memo_link(chains_->Write(0, *memo));
    int32_t n = 0;
    store_.AddRecord(files_.data(), &n, r.bytes().data());
    return n;
  }

  catalogue::CatalogueFiles files_{store_};
  std::unique_ptr<catalogue::MemoChains> chains_;
};

}  // namespace zr::collection::testing

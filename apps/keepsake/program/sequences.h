// Moving from record to record: first, last, next and previous in key-1
// order (TYPE_OF_ITEM, whatever sequence was chosen for finding), finding a
// record by either key, going to a record reached another way, and the
// hooks through which the List of Records reads and shows item records.
//
// The main index (index 1) always stands on the entry of the record shown,
// so Next and Previous continue from it, also among records with the same
// TYPE_OF_ITEM. Moving past either end sounds tone 2 and keeps the record on
// the form. An index entry whose record does not lead back to it gives
// "Index File mismatch, Press any Key" and the first record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "apps/catalogue/catalogue_files.h"
#include "apps/keepsake/program/catalogue_state.h"
#include "apps/keepsake/program/record_form.h"
#include "runtime/menus/choose.h"
#include "runtime/store/store.h"

namespace zr::keepsake {

inline constexpr std::string_view kIndexMismatchText = "Index File mismatch, Press any Key";
inline constexpr std::string_view kNotFoundText = " Exact Match Not Found, Press any Key...";
inline constexpr std::string_view kEnterKeyTitle = " Enter Key : ";
// 17, 196, 217: the Enter-key symbol.
inline constexpr std::string_view kEnterKeyText = "\x11\xC4\xD9 for All, or ESC-Abort >";
inline constexpr std::string_view kListHeader = "Listed in \"Type of Item\" sequence";
inline constexpr int kListLineLength = 255;
inline constexpr uint8_t kKeyBoxAttribute = 0x1F;
inline constexpr uint8_t kKeyBoxShadow = 0x08;
inline constexpr int kKeyFieldColumn = 32;

// Shows the List of Records of one index, opening at the start key, and
// gives the chosen record number: 0 when left with Esc, negative when the
// list cannot be shown. The layout is the key's, kept for the run.
using RecordList = std::function<int32_t(int key_number, std::string_view start_key,
                                         store::IndexFile& index, catalogue::BrowseLayout* layout)>;

// The two choice lists of the sequence choice, beginning with the current
// key and going round: the key numbers ("01|02|") and the key names padded
// to the longest name ("TYPE_OF_ITEM|SOURCE_MFR  |").
struct SequenceChoices {
  std::string values;
  std::string names;
};
SequenceChoices BuildSequenceChoices(int current_key);

// The line of the List of Records for the record in the buffer, or the
// header (kind 'H'), padded with spaces to 255 characters.
std::string ListLine(const catalogue::ItemRecord& record, char kind);

class Sequences {
 public:
  // All must outlive the sequences.
  Sequences(RecordForm& form, store::Store& store, catalogue::CatalogueFiles& files,
            CatalogueState& state, menus::ChooseBox& choose, RecordList list);
  Sequences(const Sequences&) = delete;
  Sequences& operator=(const Sequences&) = delete;

  // The walks in key-1 order. Each sounds tone 2 on an empty data file
  // (First only through the procedure table).
  void First();
  void Last();
  void Next() { Step(true); }
  void Previous() { Step(false); }

  // Puts index 1 on the entry of key with record number record (walking
  // equal keys until the one of that record). True on success.
  bool PositionMainIndex(int32_t record, std::string_view key);

  // Makes record current, reads it and puts index 1 on it; a record whose
  // key-1 entry cannot be found gives the mismatch box and the first record.
  // Record 0 (or below) gives the first record.
  void GoToRecord(int32_t record);

  // Find: the sequence choice, the key box, then the one matching record or
  // the List of Records.
  void Find();

  // The browser's hooks: reads a record into the buffer (never locked here)
  // and builds the lines of the list.
  bool ReadForList(int32_t record);
  std::string LineForList(char kind) const { return ListLine(state_.record, kind); }

 private:
  void Step(bool forward);
  // The Choose box over the keys; false when left with Esc.
  bool ChooseSequence();
  // The key box; false when left with Esc. *typed receives the search
  // length of the value, *shown its displayed form.
  bool AskKey(std::string* typed, std::string* shown);
  void Tone2() { form_.context().keyboard.Beep(2); }

  RecordForm& form_;
  store::Store& store_;
  catalogue::CatalogueFiles& files_;
  CatalogueState& state_;
  menus::ChooseBox& choose_;
  RecordList list_;
};

}  // namespace zr::keepsake

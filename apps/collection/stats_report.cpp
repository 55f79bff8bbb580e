/*
 * Turns finished totals into one string; nothing here reads the catalogue or writes to a stream.
 * RenderTotals picks the format, and the function for that format picks the table. Text and CSV
 * share the summary's pairs of label and value, while JSON builds its own members so that a
 * missing figure can be null. Names arrive in code page 437 and become UTF-8 on the way out.
 */
#include "apps/collection/stats_report.h"

#include <cstdio>
#include <span>
#include <vector>

#include "apps/catalogue/csv/csv_text.h"
#include "apps/catalogue/csv/csv_writer.h"

namespace zr::collection {

namespace {

// Lets a CsvWriter write into a string. The string belongs to the caller and must outlive the
// sink; appending to it is always reported as a success.
class StringSink final : public catalogue::csv::ByteSink {
 public:
  explicit StringSink(std::string* out) : out_(out) {}
  bool Write(const char* data, size_t n) override {
    out_->append(data, n);
    return true;
  }

 private:
  std::string* out_;
};

std::string Utf8(std::string_view cp437) {
  std::string out;
  catalogue::csv::AppendCp437AsUtf8(cp437, &out);
  return out;
}

// The decimal point is that of the C locale, a "." unless the program calls setlocale. The JSON
// numbers depend on that.
std::string Fixed2(double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", d);
  return buf;
}

// The text is converted first and escaped afterwards, so the loop sees UTF-8 bytes. Those from
// 0x80 up are parts of longer characters and are copied unchanged.
std::string JsonString(std::string_view cp437) {
  const std::string utf8 = Utf8(cp437);
  std::string out = "\"";
  // Read as unsigned: where char is signed, the bytes of "é" would be negative, fall below 0x20
  // and be escaped by mistake.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += "\"";
  return out;
}

// Meant for kType and kMaker only. Callers deal with kSummary and kDecade first, since anything
// other than kMaker gets the table by type.
const GroupTable& TableOf(const CatalogueTotals& t, StatsTable table) {
  return table == StatsTable::kMaker ? t.by_maker : t.by_type;
}

std::string GroupColumn(StatsTable table) {
  return table == StatsTable::kMaker ? "SOURCE_MFR" : "TYPE_OF_ITEM";
}

// The summary as (label, value) pairs, values plain.
std::vector<std::pair<std::string, std::string>> SummaryPairs(const CatalogueTotals& t,
                                                              char separator) {
  // The separator is handed to AmountText: a comma for the text form, 0 for plain digits in CSV.
  // Missing figures become empty values, so the summary has the same rows for every catalogue.
  std::vector<std::pair<std::string, std::string>> p;
  p.emplace_back("items", std::to_string(t.items));
  p.emplace_back("total value", AmountText(t.value, separator));
  p.emplace_back("total cost", AmountText(t.cost, separator));
  p.emplace_back("gain", AmountText(t.gain(), separator));
  const std::optional<double> percent = t.gain_percent();
  p.emplace_back("gain percent", percent ? Fixed2(*percent) : "");
  p.emplace_back("items without value", std::to_string(t.without_value));
  p.emplace_back("items without cost", std::to_string(t.without_cost));
  p.emplace_back("items without date", std::to_string(t.without_date));
  p.emplace_back("unreadable numbers", std::to_string(t.unreadable_numbers));
  p.emplace_back("oldest purchase", t.oldest ? t.oldest->date : "");
  p.emplace_back("newest purchase", t.newest ? t.newest->date : "");
  // Type and description are joined while still in code page 437, then converted together.
  p.emplace_back("most valuable item",
                 t.most_valuable ? Utf8(t.most_valuable->type + " / " + t.most_valuable->description)
                                 : "");
  p.emplace_back("most valuable value",
                 t.most_valuable ? AmountText(t.most_valuable->value, separator) : "");
  return p;
}

// Text that is already wide enough is returned whole, so a long name pushes the later columns to
// the right and is never cut.
std::string Pad(const std::string& utf8, size_t width, bool right) {
  // Width in characters: UTF-8 continuation bytes take no column.
  size_t columns = 0;
  // Adds one for each byte that begins a character. "Café" has five bytes but counts 4, so a width
  // of 8 adds four spaces.
  for (unsigned char c : utf8) columns += (c & 0xC0) != 0x80;
  if (columns >= width) return utf8;
  const std::string fill(width - columns, ' ');
  return right ? fill + utf8 : utf8 + fill;
}

std::string Text(const CatalogueTotals& t, StatsTable table) {
  std::string out;
  if (table == StatsTable::kSummary) {
    for (const auto& [label, value] : SummaryPairs(t, ',')) {
      // The longest labels take 20 columns with their colon, so 22 leaves a gap before the value.
      out += Pad(label + ":", 22, false) + value + "\n";
    }
    return out;
  }
  if (table == StatsTable::kDecade) {
    out += Pad("DECADE", 8, false) + Pad("ITEMS", 10, true) + Pad("COST", 20, true) +
           Pad("VALUE", 20, true) + "\n";
    for (const DecadeTotals& d : t.decades) {
      out += Pad(std::to_string(d.decade) + "s", 8, false) + Pad(std::to_string(d.count), 10, true) +
             Pad(AmountText(d.cost, ','), 20, true) + Pad(AmountText(d.value, ','), 20, true) + "\n";
    }
    return out;
  }
  out += Pad(GroupColumn(table), 42, false) + Pad("ITEMS", 10, true) + Pad("VALUE", 20, true) +
         Pad("COST", 20, true) + Pad("SHARE", 9, true) + "\n";
  for (const GroupTotals& g : TableOf(t, table).rows) {
    // The widths 42, 10, 20, 20 and 9 must stay equal to those of the heading above, or the
    // columns no longer line up.
    out += Pad(Utf8(g.name), 42, false) + Pad(std::to_string(g.count), 10, true) +
           Pad(AmountText(g.value, ','), 20, true) + Pad(AmountText(g.cost, ','), 20, true) +
           Pad(Fixed2(ShareOf(g.value, t.value)) + "%", 9, true) + "\n";
  }
  return out;
}

std::string Csv(const CatalogueTotals& t, StatsTable table) {
  std::string out;
  StringSink sink(&out);
  {
    // The inner block ends the writer's life before the string is returned, so it cannot touch the
    // string after that.
    catalogue::csv::CsvWriter writer(&sink);
    auto row = [&](std::vector<std::string> fields) { writer.WriteRecord(fields); };
    if (table == StatsTable::kSummary) {
      row({"FIGURE", "VALUE"});
      for (const auto& [label, value] : SummaryPairs(t, 0)) row({label, value});
    } else if (table == StatsTable::kDecade) {
      row({"DECADE", "ITEMS", "COST", "VALUE"});
      for (const DecadeTotals& d : t.decades) {
        row({std::to_string(d.decade), std::to_string(d.count), AmountText(d.cost),
             AmountText(d.value)});
      }
    } else {
      row({GroupColumn(table), "ITEMS", "VALUE", "COST", "SHARE"});
      for (const GroupTotals& g : TableOf(t, table).rows) {
        // The share is a bare number here; only the text form adds a percent sign.
        row({Utf8(g.name), std::to_string(g.count), AmountText(g.value), AmountText(g.cost),
             Fixed2(ShareOf(g.value, t.value))});
      }
    }
  }
  return out;
}

std::string JsonGroups(const CatalogueTotals& t, const GroupTable& table) {
  std::string out = "[";
  bool first = true;
  for (const GroupTotals& g : table.rows) {
    // The flag picks the separator before each row. If it is still true after the loop there were
    // no rows, and the closing bracket follows at once to give "[]".
    out += first ? "\n    " : ",\n    ";
    first = false;
    // Only the row for the remaining groups has the "other" member, so a reader can tell it from a
    // real group with the same name.
    out += "{\"name\": " + JsonString(g.name) + ", \"items\": " + std::to_string(g.count) +
           ", \"value\": " + AmountText(g.value) + ", \"cost\": " + AmountText(g.cost) +
           ", \"share\": " + Fixed2(ShareOf(g.value, t.value)) +
           (g.other ? ", \"other\": true}" : "}");
  }
  out += first ? "]" : "\n  ]";
  return out;
}

std::string JsonDecades(const CatalogueTotals& t) {
  std::string out = "[";
  bool first = true;
  for (const DecadeTotals& d : t.decades) {
    out += first ? "\n    " : ",\n    ";
    first = false;
    out += "{\"decade\": " + std::to_string(d.decade) + ", \"items\": " + std::to_string(d.count) +
           ", \"cost\": " + AmountText(d.cost) + ", \"value\": " + AmountText(d.value) + "}";
  }
  out += first ? "]" : "\n  ]";
  return out;
}

// An absent item is written as null without quotes. The date is left out for the most valuable
// item, which is recorded with an empty one.
std::string JsonMention(const std::optional<ItemMention>& m, bool with_date) {
  if (!m) return "null";
  std::string out = "{\"record\": " + std::to_string(m->record) + ", \"type\": " +
                    JsonString(m->type) + ", \"description\": " + JsonString(m->description) +
                    ", \"value\": " + std::to_string(m->value);
  if (with_date) out += ", \"date\": " + JsonString(m->date);
  return out + "}";
}

std::string Json(const CatalogueTotals& t, StatsTable table) {
  // A chosen table is the whole output, as a bare array. Only the summary is an object, and it
  // holds all three tables too.
  if (table == StatsTable::kType) return JsonGroups(t, t.by_type) + "\n";
  if (table == StatsTable::kMaker) return JsonGroups(t, t.by_maker) + "\n";
  if (table == StatsTable::kDecade) return JsonDecades(t) + "\n";
  const std::optional<double> percent = t.gain_percent();
  std::string out = "{\n";
  out += "  \"items\": " + std::to_string(t.items) + ",\n";
  out += "  \"value\": " + AmountText(t.value) + ",\n";
  out += "  \"cost\": " + AmountText(t.cost) + ",\n";
  out += "  \"gain\": " + AmountText(t.gain()) + ",\n";
  out += "  \"gain_percent\": " + (percent ? Fixed2(*percent) : std::string("null")) + ",\n";
  out += "  \"without_value\": " + std::to_string(t.without_value) + ",\n";
  out += "  \"without_cost\": " + std::to_string(t.without_cost) + ",\n";
  out += "  \"without_date\": " + std::to_string(t.without_date) + ",\n";
  out += "  \"unreadable_numbers\": " + std::to_string(t.unreadable_numbers) + ",\n";
  out += "  \"oldest\": " + JsonMention(t.oldest, true) + ",\n";
  out += "  \"newest\": " + JsonMention(t.newest, true) + ",\n";
  out += "  \"most_valuable\": " + JsonMention(t.most_valuable, false) + ",\n";
  out += "  \"by_type\": " + JsonGroups(t, t.by_type) + ",\n";
  out += "  \"by_maker\": " + JsonGroups(t, t.by_maker) + ",\n";
  out += "  \"by_decade\": " + JsonDecades(t) + "\n}\n";
  return out;
}

}  // namespace

std::string RenderTotals(const CatalogueTotals& totals, StatsTable table, StatsFormat format) {
  switch (format) {
    case StatsFormat::kCsv:
      return Csv(totals, table);
    case StatsFormat::kJson:
      return Json(totals, table);
    case StatsFormat::kText:
    // A value outside the enumeration is rendered as text as well, so every path returns a string.
    default:
      return Text(totals, table);
  }
}

}  // namespace zr::collection

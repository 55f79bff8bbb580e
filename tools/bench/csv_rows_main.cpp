// csv-bench-rows: writes N catalogue rows as CSV to the standard output, for
// benchmarks of the import. The rows are the same on every run: a fixed
// pseudo-random sequence picks 24 kinds of item, 5000 makers, years, prices
// and dates; every tenth row has a memo of two lines, and some values carry
// commas and quotes so that the quoting is exercised too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class Sequence {
 public:
  uint32_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

constexpr const char* kTypes[] = {
    "COIN",  "STAMP",  "ANTIQUE", "RECORD",   "TOY",   "BOOK",     "POSTCARD", "CLOCK",
    "WATCH", "DOLL",   "MEDAL",   "BANKNOTE", "GLASS", "SILVER",   "PAINTING", "PRINT",
    "MAP",   "CAMERA", "RADIO",   "TOKEN",    "BADGE", "FIGURINE", "POSTER",   "PORCELAIN"};
constexpr const char* kWords[] = {"oak",   "brass",  "silver", "tin",    "glass", "mahogany",
                                  "small", "large",  "pair",   "boxed",  "early", "late",
                                  "chest", "figure", "plate",  "bottle", "case",  "set"};
constexpr const char* kConditions[] = {"Mint", "Very good", "Good", "Fair", "Poor", "Unc."};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: csv-bench-rows N\n", stderr);
    return 2;
  }
  const long rows = std::strtol(argv[1], nullptr, 10);
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 20);
  std::fputs(
      "TYPE_OF_ITEM,DESCRIPTION,SOURCE_MFR,YEAR_PERIOD,NOTES,CONDITION,CURRENT_VALUE,"
      "DATE_PURCHASED,ORIGINAL_COST,MEMO\r\n",
      stdout);
  Sequence seq;
  std::string line;
  for (long i = 0; i < rows; ++i) {
    line.clear();
    line += kTypes[seq.Below(24)];
    line += ',';
    const bool quoted = seq.Below(20) == 0;
    if (quoted) line += '"';
    line += kWords[seq.Below(18)];
    line += ' ';
    line += kWords[seq.Below(18)];
    line += quoted ? ", \"\"no. " : " no. ";
    line += std::to_string(i);
    if (quoted) line += "\"\"\"";
    line += ",Maker ";
    line += std::to_string(seq.Below(5000));
    line += ",";
    line += std::to_string(1700 + seq.Below(320));
    line += seq.Below(4) == 0 ? ",Bought at auction," : ",,";
    line += kConditions[seq.Below(6)];
    line += ',';
    line += std::to_string(seq.Below(100000));
    char date[16];
    std::snprintf(date, sizeof date, ",%02u/%02u/%04u,", 1 + seq.Below(12), 1 + seq.Below(28),
                  1950 + seq.Below(75));
    line += date;
    line += std::to_string(seq.Below(50000));
    line += ',';
    if (i % 10 == 0) {
      line += "\"Provenance: lot ";
      line += std::to_string(seq.Below(900));
      line += "\nkept in the ";
      line += kWords[seq.Below(18)];
      line += " cabinet\"";
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

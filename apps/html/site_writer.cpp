/*
 * Writes a catalogue as a static web site into a staging folder and puts it in place whole at the
 * end. WriteSite, on the calling thread, walks an index, reads each record with its memo and
 * photos, adds it to the totals and gathers the items into one Batch per index page. PageWriters
 * takes the batches through a bounded queue; its worker threads write the item pages and the index
 * pages after the first. The first needs the totals, so WriteSite writes it once the workers have
 * ended. A store failure, a failed page or an interrupt keeps Commit from being called.
 */
#include "apps/collection/amounts.h"
#include "apps/collection/totals.h"
#include "apps/html/site_writer.h"

#include <errno.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/html/html_text.h"
#include "apps/html/site_style.h"
#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/catalogue_lock.h"
#include "apps/catalogue/lock_refusal.h"
#include "apps/catalogue/field_values.h"
#include "apps/catalogue/memo_chain.h"
#include "apps/photos/photo_links.h"
#include "runtime/platform/cp437.h"
#include "runtime/platform/file.h"
#include "runtime/platform/image/image_file.h"
#include "runtime/platform/output_directory.h"
#include "runtime/platform/path.h"

namespace zr::html {

using catalogue::Field;
using catalogue::ItemRecord;

namespace {

// A photo of the site: where it came from and what the pages say of it.
struct SitePhoto {
  // True only once the file is copied into the site; url is set then. Otherwise reason holds the
  // text the item page shows instead.
  bool ok = false;
  int width = 0;
  int height = 0;
  std::string url;     // from the site's top folder
  std::string reason;  // why it is not shown
};

// One item as the pages need it.
struct Item {
  int32_t number = 0;
  ItemRecord record;
  std::vector<std::string> memo_lines;  // code page 437, plain
  // The SitePhoto belongs to the map in WriteSite, and several items may point to the same one, so
  // that map must outlive the workers.
  std::vector<std::pair<std::string, const SitePhoto*>> photos;  // name (UTF-8)
};

// The items of one index page, filled by WriteSite and then owned by the worker that takes it.
// has_next is settled before the batch is queued, since a worker cannot know whether more items
// follow.
struct Batch {
  int64_t page = 1;  // from 1
  bool has_next = false;
  std::vector<Item> items;
};

// Bytes below 0x80 pass unchanged, unlike in AppendEscapedCp437, which turns 1 to 31 into glyphs.
// The result is plain UTF-8, also used for file names, and still has to be escaped before it goes
// into a page.
std::string Utf8(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    if (static_cast<uint8_t>(c) < 0x80) {
      out.push_back(c);
    } else {
      platform::AppendCp437AsUtf8(static_cast<uint8_t>(c), &out);
    }
  }
  return out;
}

// Page 1 is index.html and page 2 is page-2.html. SiteRule matches these names, so the two must
// change together.
std::string PageName(int64_t page) {
  return page == 1 ? "index.html" : "page-" + std::to_string(page) + ".html";
}

// The pages of the items of one index page lie in a folder of their own, so
// that the writers never make files in the same folder at once.
std::string ItemFolder(int64_t page) { return "items/" + std::to_string(page); }
// Item 2045 on index page 3 gives items/3/2045.html. That is two folders down, which is why
// ItemPage leads back with "../../".
std::string ItemUrl(int64_t page, int32_t number) {
  return ItemFolder(page) + "/" + std::to_string(number) + ".html";
}

// The page's head; top leads from the page to the site's top folder, where
// the one style sheet lies (one file instead of a copy in a million pages).
void Head(std::string_view title, std::string_view top, std::string* out) {
  out->append("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
  out->append("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
  out->append("<title>");
  AppendEscaped(title, out);
  out->append("</title>\n<link rel=\"stylesheet\" href=\"");
  out->append(top);
  out->append(kStyleSheetName);
  out->append("\">\n</head>\n<body>\n");
}

// What a site written before holds at its top (the header's layout): the
// one folder the writer replaces besides an empty one.
platform::OutputDirectoryRule SiteRule() {
  // The accepted names must cover whatever the writer puts at the top of the site. A new kind of
  // top-level file that is not listed here would count as foreign in the site's own folder on the
  // next run.
  return {"index.html", [](std::string_view name) {
            if (name == "index.html" || name == kStyleSheetName || name == "items" ||
                name == "photos") {
              return true;
            }
            constexpr std::string_view kPrefix = "page-", kSuffix = ".html";
            // The length test comes first because the subtraction for the suffix would wrap round
            // on a shorter name. It also refuses "page-.html", which has no digits: prefix and
            // suffix take ten characters, and "page-2.html" has eleven.
            if (name.size() <= kPrefix.size() + kSuffix.size() ||
                name.substr(0, kPrefix.size()) != kPrefix ||
                name.substr(name.size() - kSuffix.size()) != kSuffix) {
              return false;
            }
            const std::string_view digits =
                name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
            return digits.find_first_not_of("0123456789") == std::string_view::npos;
          }};
}

std::string CannotWrite(const std::string& out_dir, const std::string& relative, int err) {
  return platform::JoinPath(out_dir, relative) + ": cannot write: " + platform::ErrnoText(err);
}

void Cell(std::string_view cp437, std::string* out) {
  out->append("<td>");
  AppendEscapedCp437(cp437, out);
  out->append("</td>");
}

// The cell shows the plain field text, while data-v carries the bare number for the script to sort
// by. data-v stays empty when the text does not parse, and such rows sort below all numbers.
void NumberCell(const ItemRecord& r, Field f, std::string* out) {
  const std::string plain = catalogue::PlainFieldValue(r, f);
  out->append("<td class=\"n\" data-v=\"");
  if (const std::optional<int64_t> n = collection::ParseStoredNumber(r.Text(f))) {
    out->append(std::to_string(*n));
  }
  out->append("\">");
  AppendEscapedCp437(plain, out);
  out->append("</td>");
}

// One row of an item table of index page `page`.
void Row(const Item& item, int64_t page, std::string* out) {
  const ItemRecord& r = item.record;
  out->append("<tr><td><a href=\"");
  out->append(ItemUrl(page, item.number));
  out->append("\">");
  const std::string type = catalogue::PlainFieldValue(r, Field::kTypeOfItem);
  if (type.empty()) {
    out->append("(no type)");
  } else {
    AppendEscapedCp437(type, out);
  }
  out->append("</a></td>");
  Cell(catalogue::PlainFieldValue(r, Field::kDescription), out);
  Cell(catalogue::PlainFieldValue(r, Field::kSourceMfr), out);
  Cell(catalogue::PlainFieldValue(r, Field::kYearPeriod), out);
  Cell(catalogue::PlainFieldValue(r, Field::kCondition), out);
  NumberCell(r, Field::kCurrentValue, out);
  NumberCell(r, Field::kOriginalCost, out);
  out->append("</tr>\n");
}

// The script looks up the ids controls, filter, shown and items. The headings must keep the order
// of the cells in Row, and class n on Value and Cost makes the script sort them as numbers. rows
// is finished HTML from Row and goes in unescaped.
void ItemTable(const std::string& rows, std::string* out) {
  out->append(
      "<div class=\"controls\" id=\"controls\" hidden>\n"
      "<label>Filter <input id=\"filter\" type=\"search\" "
      "placeholder=\"words in any column\"></label>\n"
      "<span id=\"shown\" aria-live=\"polite\"></span>\n</div>\n"
      "<table class=\"items\" id=\"items\">\n<thead><tr><th scope=\"col\">Type</th>"
      "<th scope=\"col\">Description</th><th scope=\"col\">Maker</th>"
      "<th scope=\"col\">Year</th><th scope=\"col\">Condition</th>"
      "<th scope=\"col\" class=\"n\">Value</th><th scope=\"col\" class=\"n\">Cost</th>"
      "</tr></thead>\n<tbody>\n");
  out->append(rows);
  out->append("</tbody>\n</table>\n");
}

// Works in two modes. With pages above 0 it lists each page and ignores has_next. With pages 0 the
// total is not known yet, as when a worker writes a page while the catalogue is still being read,
// and only the neighbours are linked. Page 2 then links index.html as Previous and, if has_next,
// page-3.html.
void Pager(int64_t page, int64_t pages, bool has_next, std::string* out) {
  out->append("<nav class=\"pages\" aria-label=\"Pages\">");
  if (pages > 0) {
    // The whole list on the first page; elsewhere the neighbours.
    for (int64_t p = 1; p <= pages; ++p) {
      if (p == page) {
        out->append("<strong>" + std::to_string(p) + "</strong>");
      } else {
        out->append("<a href=\"" + PageName(p) + "\">" + std::to_string(p) + "</a>");
      }
      out->append(" ");
    }
  } else {
    out->append("<a href=\"index.html\">Totals and page 1</a> ");
    if (page > 1) out->append("<a href=\"" + PageName(page - 1) + "\" rel=\"prev\">Previous</a> ");
    out->append("<strong>Page " + std::to_string(page) + "</strong> ");
    if (has_next) out->append("<a href=\"" + PageName(page + 1) + "\" rel=\"next\">Next</a>");
  }
  out->append("</nav>\n");
}

void Script(std::string* out) {
  out->append("<script>");
  out->append(kScript);
  out->append("</script>\n");
}

// The heading is UTF-8 already and goes through AppendEscaped, whereas field values and memo lines
// are code page 437 and go through AppendEscapedCp437. Swapping the two would garble accented
// letters.
std::string ItemPage(const Item& item, const std::string& title) {
  const ItemRecord& r = item.record;
  std::string out;
  const std::string type = catalogue::PlainFieldValue(r, Field::kTypeOfItem);
  const std::string description = catalogue::PlainFieldValue(r, Field::kDescription);
  std::string heading = Utf8(type);
  // "Clock" and "Walnut" give "Clock — Walnut"; with one of them blank the dash is left out. With
  // both blank, item 12 is headed "Item 12".
  if (!description.empty()) heading += (heading.empty() ? "" : " \xE2\x80\x94 ") + Utf8(description);
  if (heading.empty()) heading = "Item " + std::to_string(item.number);
  Head(heading + " \xE2\x80\x94 " + title, "../../", &out);
  out.append("<nav class=\"pages\"><a href=\"../../index.html\">");
  AppendEscaped(title, &out);
  out.append("</a></nav>\n<h1>");
  AppendEscaped(heading, &out);
  out.append("</h1>\n<table class=\"fields\">\n");
  static constexpr std::pair<Field, const char*> kShown[] = {
      {Field::kTypeOfItem, "Type of item"},     {Field::kDescription, "Description"},
      {Field::kSourceMfr, "Source / maker"},     {Field::kYearPeriod, "Year / period"},
      {Field::kNotes, "Notes"},                  {Field::kCondition, "Condition"},
      {Field::kCurrentValue, "Current value"},   {Field::kDatePurchased, "Date purchased"},
      {Field::kOriginalCost, "Original cost"},
  };
  for (const auto& [field, label] : kShown) {
    out.append("<tr><th scope=\"row\">");
    out.append(label);
    out.append("</th><td>");
    AppendEscapedCp437(catalogue::PlainFieldValue(r, field), &out);
    out.append("</td></tr>\n");
  }
  out.append("</table>\n");
  if (!item.memo_lines.empty()) {
    out.append("<h2>Memo</h2>\n<pre class=\"memo\">");
    for (size_t i = 0; i < item.memo_lines.size(); ++i) {
      if (i > 0) out.push_back('\n');
      AppendEscapedCp437(item.memo_lines[i], &out);
    }
    out.append("</pre>\n");
  }
  if (!item.photos.empty()) {
    out.append("<h2>Photos</h2>\n");
    for (const auto& [name, photo] : item.photos) {
      if (photo->ok) {
        // The url needs no escaping here, since UrlPart left no quotes or markup in it. The alt
        // text is free text inside an attribute and does need it.
        out.append("<figure><img src=\"../../" + photo->url + "\" width=\"" +
                   std::to_string(photo->width) + "\" height=\"" + std::to_string(photo->height) +
                   "\" alt=\"");
        AppendEscaped("Photo " + name + " of " + heading, &out);
        out.append("\"><figcaption>");
        AppendEscaped(name, &out);
        out.append("</figcaption></figure>\n");
      } else {
        out.append("<p class=\"missing\">Photo ");
        AppendEscaped(name, &out);
        out.append(": ");
        AppendEscaped(photo->reason, &out);
        out.append("</p>\n");
      }
    }
  }
  out.append("</body>\n</html>\n");
  return out;
}

// Writes the pages of batches on worker threads; at most a few batches wait,
// so memory stays flat however large the catalogue is.
class PageWriters {
 public:
  // threads must be at least 1: with no workers the limit in Add is 0 and Add would wait for ever.
  // out is held by reference and must outlive this object.
  PageWriters(const platform::OutputDirectory& out, const std::string& out_dir,
              const std::string& title, int threads)
      : out_(out), out_dir_(out_dir), title_(title) {
    // The threads start in the constructor's body, when the mutex, the conditions and the queue,
    // though declared after workers_, already exist.
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~PageWriters() { Finish(); }

  // Blocks the reader while two batches per worker are waiting: with 4 threads, a ninth batch
  // waits until a worker takes one. Must not be called after Finish, when no worker is left to
  // take the batch.
  void Add(std::unique_ptr<Batch> batch) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queue_.size() < 2 * workers_.size(); });
    queue_.push_back(std::move(batch));
    ready_.notify_one();
  }
  // Lets the workers empty the queue, then waits for them. A second call finds no joinable thread,
  // so the destructor's call after an explicit one does no harm.
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the mutex so that a worker cannot miss the wake-up between testing done_ and
      // going to sleep.
      done_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : workers_) {
      if (t.joinable()) t.join();
    }
  }
  bool failed() const { return failed_; }
  // Read without the lock, as first_rows() is, so both are for use after Finish, when no worker
  // can still write them.
  const std::string& failure() const { return failure_; }
  // The rows of the first page (its page is written last, with the totals).
  const std::string& first_rows() const { return first_rows_; }

 private:
  void Work() {
    while (true) {
      std::unique_ptr<Batch> batch;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return done_ || !queue_.empty(); });
        // An empty queue here means done_ is set. Testing the queue rather than done_ makes sure
        // that batches still waiting at Finish are written.
        if (queue_.empty()) return;
        batch = std::move(queue_.front());
        queue_.pop_front();
      }
      // Woken before the writing starts, so the reader can fill the free place while this batch is
      // being written.
      room_.notify_one();
      Write(*batch);
    }
  }
  // The first failure is the one reported.
  void Fail(const std::string& relative, int err) {
    // The mutex is not recursive, so no caller may hold it here.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed_) failure_ = CannotWrite(out_dir_, relative, err);
    failed_ = true;
  }
  void Put(const std::string& relative, const std::string& text) {
    // After a failure the workers go on taking batches without writing them, so a reader blocked
    // in Add still gets room.
    if (failed_) return;  // one failure is enough: the site is not put in place
    if (const int err = out_.WriteFile(relative, text)) Fail(relative, err);
  }
  void Write(const Batch& batch) {
    std::string rows;
    // No return is needed on failure: Fail sets failed_, and each Put below then does nothing.
    if (const int err = out_.MakeDirectory(ItemFolder(batch.page))) {
      Fail(ItemFolder(batch.page), err);
    }
    for (const Item& item : batch.items) {
      Row(item, batch.page, &rows);
      Put(ItemUrl(batch.page, item.number), ItemPage(item, title_));
    }
    // The item pages of page 1 are written by now. Its rows are kept for WriteSite, which puts
    // them below the totals.
    if (batch.page == 1) {
      std::lock_guard<std::mutex> lock(mutex_);
      first_rows_ = std::move(rows);
      return;
    }
    std::string page;
    Head(title_ + " \xE2\x80\x94 page " + std::to_string(batch.page), "", &page);
    page.append("<h1>");
    AppendEscaped(title_, &page);
    page.append(" \xE2\x80\x94 page " + std::to_string(batch.page) + "</h1>\n");
    Pager(batch.page, 0, batch.has_next, &page);
    ItemTable(rows, &page);
    Pager(batch.page, 0, batch.has_next, &page);
    Script(&page);
    page.append("</body>\n</html>\n");
    Put(PageName(batch.page), page);
  }

  const platform::OutputDirectory& out_;
  std::string out_dir_;
  std::string title_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<std::unique_ptr<Batch>> queue_;
  bool done_ = false;
  std::atomic<bool> failed_{false};
  std::string failure_;
  std::string first_rows_;
};

// The totals are the collection's own (the statistics window and
// keepsake-stats give the same figures).
void TotalsSection(const collection::CatalogueTotals& totals, std::string* out) {
  // label and id go in unescaped, so they must stay plain literals.
  auto entry = [out](const char* label, const char* id, collection::Amount n, bool negative) {
    out->append(std::string("<li") + (negative ? " class=\"gain-negative\"" : "") +
                "><span class=\"label\">" + label + "</span> <strong id=\"total-" + id + "\">" +
                collection::AmountText(n, ',') + "</strong></li>\n");
  };
  out->append("<h2>Totals</h2>\n<ul class=\"totals\">\n");
  entry("Items", "items", totals.items, false);
  entry("Value", "value", totals.value, false);
  entry("Cost", "cost", totals.cost, false);
  entry("Gain", "gain", totals.gain(), totals.gain() < 0);
  out->append("</ul>\n");
}

// Value by type as horizontal bars: the ten types of highest value, the
// rest together.
void Chart(const collection::CatalogueTotals& totals, std::string* out) {
  std::vector<collection::GroupTotals> groups = totals.by_type.rows;
  if (groups.empty()) return;
  // With 12 groups the first nine keep a bar each and the last three are added into a tenth. Ten
  // groups or fewer are shown as they are.
  if (groups.size() > 10) {
    collection::GroupTotals rest;
    rest.name = "(all other types)";
    for (size_t i = 9; i < groups.size(); ++i) {
      rest.count += groups[i].count;
      rest.value += groups[i].value;
    }
    groups.resize(9);
    groups.push_back(rest);
  }
  // Taken after the folding, because the sum of the rest may be the longest bar. Starting from 1
  // avoids a division by zero when no group has a positive value.
  collection::Amount top = 1;
  for (const collection::GroupTotals& g : groups) top = std::max(top, g.value);
  // The label column takes 200 and the amount 110 of the 720 units, which leaves 410 for the
  // longest bar. With a top of 8,200, a value of 2,050 gets a bar 102 wide and its amount starts
  // at 200 + 102 + 6 = 308.
  constexpr int kBar = 22, kLabel = 200, kWidth = 720, kRoom = kWidth - kLabel - 110;
  const int height = static_cast<int>(groups.size()) * kBar + 8;
  out->append("<h2 id=\"chart-title\">Value by type</h2>\n<svg class=\"chart\" role=\"img\" "
              "aria-labelledby=\"chart-title\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
              std::to_string(kWidth) + "\" height=\"" + std::to_string(height) +
              "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(height) +
              "\">\n");
  int y = 4;
  for (const collection::GroupTotals& g : groups) {
    // A negative total has no length to draw. It gets the one-unit bar that zero gets, but its
    // amount is printed with the real value.
    const collection::Amount shown = std::max<collection::Amount>(g.value, 0);
    const int w = static_cast<int>(shown * kRoom / top);
    // The blank type is named as the item tables name it.
    std::string name = g.name == collection::kBlankGroupName ? "(no type)" : Utf8(g.name);
    if (name.size() > 28) name = name.substr(0, 26) + "\xE2\x80\xA6";
    out->append("<text x=\"0\" y=\"" + std::to_string(y + 15) + "\">");
    AppendEscaped(name, out);
    out->append("</text><rect x=\"" + std::to_string(kLabel) + "\" y=\"" + std::to_string(y + 3) +
                "\" width=\"" + std::to_string(std::max(w, 1)) + "\" height=\"15\"></rect>");
    out->append("<text x=\"" + std::to_string(kLabel + std::max(w, 1) + 6) + "\" y=\"" +
                std::to_string(y + 15) + "\">" + collection::AmountText(g.value, ',') + "</text>\n");
    y += kBar;
  }
  out->append("</svg>\n");
}

// Opens the site's staging folder beside out_dir and makes its folders;
// false, with the reason reported, when out_dir cannot take a site.
bool OpenSite(platform::OutputDirectory& out, const std::string& out_dir,
              SiteObserver& observer) {
  // ENOTEMPTY covers two cases told apart by foreign_entry(): empty when the folder does not look
  // like a site at all, otherwise the name of the entry that does not belong in one.
  const int err = out.Open(out_dir);
  if (err == ENOTDIR) {
    observer.Report(out_dir + ": not a folder");
  } else if (err == ENOTEMPTY && out.foreign_entry().empty()) {
    observer.Report(out_dir +
                    ": the folder is not empty and holds no web catalogue; give a new or "
                    "empty folder");
  } else if (err == ENOTEMPTY) {
    observer.Report(out_dir + ": the folder holds " + out.foreign_entry() +
                    ", which is no part of the web catalogue; move it away or give a new or "
                    "empty folder");
  } else if (err == EBUSY || err == EXDEV) {
    observer.Report(out_dir +
                    ": the root or a mount point cannot be replaced; give a folder inside it");
  } else if (err != 0) {
    observer.Report(out_dir + ": cannot make the folder: " + platform::ErrnoText(err));
  }
  if (err != 0) return false;
  if (out.removed_leftovers() > 0) {
    observer.Report("removed what a run that did not finish left beside " + out_dir);
  }
  // Made before any worker starts, because the folder of each index page goes inside items and the
  // photos are copied into photos.
  for (const char* folder : {"items", "photos"}) {
    if (const int made = out.MakeDirectory(folder)) {
      observer.Report(CannotWrite(out_dir, folder, made));
      return false;
    }
  }
  return true;
}

}  // namespace

SiteSummary WriteSite(store::Store& store, const std::string& data_dir, const std::string& out_dir,
                      const SiteOptions& options, SiteObserver& observer) {
  SiteSummary summary;
  const catalogue::CataloguePaths paths = catalogue::CataloguePaths::In(data_dir);
  if (!platform::IsRegularFile(paths.data)) {
    observer.Report(data_dir + ": no catalogue here (" + std::string(catalogue::kDataFileName) +
                    " not found)");
    return summary;
  }
  // The site is read beside other readers, never beside a program that
  // changes the catalogue, nor from one that was not closed properly.
  catalogue::CatalogueLock lock("keepsake-html");
  // An empty text means the lock is held. It is declared before files, so on every return the
  // files object is destroyed first and the lock after it.
  const std::string refusal = catalogue::TakeToReadOrRefuse(lock, data_dir, false);
  if (!refusal.empty()) {
    observer.Report(refusal);
    return summary;
  }
  platform::OutputDirectory out(SiteRule());
  if (!OpenSite(out, out_dir, observer)) return summary;
  if (const int err = out.WriteFile(std::string(kStyleSheetName), std::string(kStyleSheet))) {
    observer.Report(CannotWrite(out_dir, std::string(kStyleSheetName), err));
    return summary;
  }
  catalogue::CatalogueFiles files(store);
  if (!files.OpenExisting(paths)) {
    observer.Report(data_dir + ": cannot open the catalogue's three files");
    return summary;
  }
  int threads = options.threads;
  // hardware_concurrency() may give 0 when the number is unknown, hence the lower bound of 1; 16
  // processors give 8 threads. A number the caller chose is not capped here.
  if (threads <= 0) {
    threads = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
  }
  collection::TotalsBuilder totals_builder;
  // One entry per photo name, so a photo that several items name is copied and reported once. An
  // entry is complete before the batch that first points to it is queued and does not change
  // afterwards, so the workers read it without a lock. The map stands outside the block of writers
  // and so outlives them.
  std::map<std::string, std::unique_ptr<SitePhoto>> photos;
  catalogue::MemoChains chains(store, files.data());
  catalogue::MemoText memo;
  const int64_t about = store.UsedRecords(files.data());
  const int32_t length = store.FileLength(files.data());
  bool ok = true;
  bool interrupted = false;
  {
    PageWriters writers(out, out_dir, options.title, threads);
    auto batch = std::make_unique<Batch>();
    std::unique_ptr<Batch> waiting;  // full, sent once it is known whether more follow
    // The key order of this index is the order of the items in the site, and so decides which page
    // an item falls on.
    store::IndexFile& index = files.index(1);
    store.ResetKeyPosition(index);
    store::Key key;
    int32_t number = 0;
    while (true) {
      if (observer.Interrupted()) {
        interrupted = true;
        break;
      }
      store.NextKey(index, &number, &key);
      // Both the end of the index and a store failure leave the loop here; pending_failure() tells
      // them apart after the workers have ended.
      if (!store.success() || store.pending_failure() != 0) break;
      // Valid numbers run from 1 to length - 1: with a length of 501, record 500 is read and 501
      // is skipped. One bad index entry does not stop the run.
      if (number < 1 || number >= length) {
        ++summary.skipped;
        continue;
      }
      Item item;
      item.number = number;
      store.GetRecord(files.data(), number, item.record.bytes().data());
      if (store.pending_failure() != 0) break;
      // Such a record gets no page and stays out of the totals, which is why this test comes
      // before totals_builder.Add.
      if (item.record.status_word() != 0) {
        ++summary.skipped;
        continue;
      }
      totals_builder.Add(number, item.record);
      if (item.record.memo_link() != 0) {
        chains.Read(item.record.memo_link(), &memo);
        item.memo_lines = catalogue::PlainMemoLines(memo);
        for (const std::string& name : photos::PhotoNames(memo)) {
          std::unique_ptr<SitePhoto>& photo = photos[name];
          const std::string utf8 = Utf8(name);
          if (!photo) {
            photo = std::make_unique<SitePhoto>();
            const std::string from = photos::PhotoPath(data_dir, name);
            platform::ImageKind kind;
            if (!platform::ReadImageSize(from, &kind, &photo->width, &photo->height,
                                         &photo->reason)) {
              // Compares the exact wording that ReadImageSize is expected to give; with any other
              // text that reason is shown as it is.
              if (photo->reason == "cannot open the file") {
                photo->reason = "missing from the catalogue's PHOTOS folder";
              }
              ++summary.missing_photos;
              observer.Report("photo " + utf8 + ": " + photo->reason);
            } else {
              // A photo that cannot be copied does not fail the site: the item page shows the
              // reason in its place.
              if (const int err = out.CopyFile("photos/" + utf8, from)) {
                photo->reason = "cannot be copied: " + platform::ErrnoText(err);
                observer.Report("photo " + utf8 + ": " + photo->reason);
              } else {
                photo->ok = true;
                // The file keeps its plain name and only the link is encoded: "front view.png" is
                // linked as photos/front%20view.png.
                photo->url = "photos/" + UrlPart(utf8);
                ++summary.photos;
              }
            }
          }
          item.photos.emplace_back(utf8, photo.get());
        }
      }
      batch->items.push_back(std::move(item));
      ++summary.items;
      if (summary.items % 4096 == 0) observer.Progress(summary.items, about);
      // A full page is held back in waiting until it is clear whether another follows. With 1,000
      // rows a page and 2,500 items, page 1 is queued when page 2 fills up, and page 2 after the
      // loop, with has_next true because 500 items are left.
      if (batch->items.size() == kRowsPerPage) {
        if (waiting) {
          waiting->has_next = true;
          writers.Add(std::move(waiting));
        }
        const int64_t page = batch->page;
        waiting = std::move(batch);
        batch = std::make_unique<Batch>();
        batch->page = page + 1;
      }
    }
    if (waiting) {
      waiting->has_next = !batch->items.empty();
      writers.Add(std::move(waiting));
    }
    // A last page that came out exactly full leaves an empty batch numbered one too high: 2,000
    // items end with an empty page 3, so pages is 2. An empty catalogue still counts one page.
    summary.pages = batch->items.empty() ? std::max<int64_t>(batch->page - 1, 1) : batch->page;
    if (!batch->items.empty() || batch->page == 1) writers.Add(std::move(batch));
    // Must come before failed(), failure() and first_rows() are read, since the workers may change
    // them until they are joined.
    writers.Finish();
    if (store.pending_failure() != 0) {
      observer.Report("the record store failed: " +
                      std::string(store::CodeText(store.status_code())));
      ok = false;
    }
    if (writers.failed()) {
      observer.Report(writers.failure());
      ok = false;
    }
    if (interrupted) {
      observer.Report("interrupted");
      ok = false;
    }
    // The first page, with the totals, last.
    std::string page;
    Head(options.title, "", &page);
    page.append("<h1>");
    AppendEscaped(options.title, &page);
    page.append("</h1>\n");
    const collection::CatalogueTotals totals = totals_builder.Finish();
    TotalsSection(totals, &page);
    Chart(totals, &page);
    page.append("<h2>Items</h2>\n");
    // The number of pages is known now, so the first page can list them all; the has_next given
    // here has no effect.
    if (summary.pages > 1) Pager(1, summary.pages, true, &page);
    ItemTable(writers.first_rows(), &page);
    if (summary.pages > 1) Pager(1, summary.pages, true, &page);
    Script(&page);
    page.append("<footer>" + GroupedNumber(summary.items) + " items in " +
                GroupedNumber(summary.pages) + (summary.pages == 1 ? " page" : " pages") +
                ". <span class=\"screen-only\">Click a column's heading to sort by it; the "
                "filter shows the rows that hold every word typed.</span></footer>\n");
    page.append("</body>\n</html>\n");
    // index.html is written last and only if nothing has failed so far; otherwise the text built
    // above is dropped.
    if (ok) {
      if (const int err = out.WriteFile("index.html", page)) {
        observer.Report(CannotWrite(out_dir, "index.html", err));
        ok = false;
      }
    }
  }
  files.Abandon();
  // The whole new site takes the earlier one's place in one step; after
  // any failure the staging folder goes and out_dir stays as it was.
  if (ok) {
    if (const int err = out.Commit()) {
      observer.Report(out_dir + ": cannot put the new site in place: " +
                      (err == ENOTEMPTY ? std::string("another program put a folder there")
                                        : platform::ErrnoText(err)));
      ok = false;
    } else if (!out.removed_earlier()) {
      // Not a failure: the new site is already in place, so ok stays true.
      observer.Report("what is left of the earlier site beside " + out_dir +
                      " is removed by the next run");
    }
  }
  if (!ok) out.Abandon();
  // Equal numbers mark the end, and an observer that spaces out its updates, as the one in
  // html_main.cpp does, still shows this one.
  observer.Progress(summary.items, summary.items);
  summary.ok = ok;
  return summary;
}

}  // namespace zr::html

// The web catalogue: a static site written from a catalogue, which opens
// from the disk without a server.
//
//   OUTDIR/index.html            totals (items, value, cost, gain), a chart
//                                of value by type (inline SVG), the list of
//                                pages and the first 1,000 items
//   OUTDIR/page-N.html           items 1,000 (N-1) + 1 on, for N >= 2
//   OUTDIR/items/N/R.html        one page per item (R its record number, N
//                                the index page that lists it): every
//                                field, the memo, the photos with width and
//                                height
//   OUTDIR/photos/NAME           the photos, copied from DATADIR/PHOTOS
//   OUTDIR/style.css             the style sheet of every page
//
// The item tables list type, description, maker, year, condition, value and
// cost in TYPE_OF_ITEM order, each row linked to its item's page. A small
// inline script sorts a table by any column and filters its rows as one
// types; without scripts every table is still complete. A print style sheet
// leaves out the controls, so printing gives a tidy inventory. Pages are
// UTF-8 and every text from the catalogue is escaped.
//
// The whole site is written into a staging folder beside OUTDIR and put in
// its place in one step when it is complete (platform::OutputDirectory), so
// OUTDIR is always the whole earlier site or the whole new one: a failure, a
// full disk, an interrupt or a kill leaves it as it was, and nothing is ever
// written through a link planted in it. OUTDIR is made when missing; one
// that exists must be empty or hold a site written before (an index.html
// and, at its top, only the names above), so that no other folder is
// replaced. A link named as OUTDIR stays; the folder it leads to is the one
// replaced. Only reads the catalogue.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/store/store.h"

namespace zr::html {

inline constexpr int kRowsPerPage = 1000;

struct SiteOptions {
  std::string title = "Collection catalogue";
  // Worker threads that write the pages (0: as many as the machine has, at
  // most 8).
  int threads = 0;
};

struct SiteSummary {
  bool ok = false;
  int64_t items = 0;
  int64_t pages = 0;         // index pages
  int64_t photos = 0;        // photos copied
  int64_t missing_photos = 0;
  int64_t skipped = 0;       // index entries that led to no item
};

class SiteObserver {
 public:
  virtual ~SiteObserver() = default;
  virtual void Report(const std::string& line) = 0;
  // Items written so far of about total.
  virtual void Progress(int64_t /*done*/, int64_t /*total*/) {}
  // True when the user asked to stop (the site is then not put in place).
  virtual bool Interrupted() { return false; }
};

SiteSummary WriteSite(store::Store& store, const std::string& data_dir, const std::string& out_dir,
                      const SiteOptions& options, SiteObserver& observer);

}  // namespace zr::html

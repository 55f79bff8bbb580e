// keepsake-html: the catalogue as a web site to keep, print or send.
//
//   keepsake-html DATADIR OUTDIR [--title TEXT] [--jobs N]
//
// Writes OUTDIR/index.html (totals, a chart of value by type, the items in
// pages of 1,000 that sort and filter), a page per item with its photos, and
// the photos themselves (site_writer.h). Opens from the disk, no server.
// The new site takes the old one's place whole, or not at all.
//
// Exit codes: 0 done, 1 failed (OUTDIR as it was), 2 wrong arguments; an
// interrupt (Ctrl-C, SIGTERM, SIGHUP) ends it by that signal, OUTDIR as it
// was.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "apps/html/site_writer.h"
#include "apps/catalogue/csv/cli.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/exit_steps.h"
#include "runtime/platform/signals.h"
#include "runtime/platform/standard_options.h"
#include "runtime/store/store.h"

namespace {

using namespace zr;

constexpr platform::ProgramUsage kUsage{
    "keepsake-html",
    "usage: keepsake-html DATADIR OUTDIR [--title TEXT] [--jobs N]\n"
    "Writes the catalogue in DATADIR as a web site in OUTDIR: index.html\n"
    "with the totals, a chart of value by type and the items (1,000 a page,\n"
    "sorted and filtered in the browser), one page per item with its photos,\n"
    "and the photos. OUTDIR is made when missing; an existing one must be\n"
    "empty or hold such a site, which the new one replaces whole once it is\n"
    "complete. Open OUTDIR/index.html in a browser; print it for an inventory\n"
    "on paper. --jobs N writes the pages N at a time (default: as many as\n"
    "there are processors, at most 8).\n"};

// Messages on the standard error; on a terminal a progress line too.
class ConsoleSiteObserver final : public html::SiteObserver {
 public:
  ConsoleSiteObserver(platform::Clock& clock, bool progress_line)
      : clock_(clock), progress_line_(progress_line) {}
  ~ConsoleSiteObserver() override { EndProgress(); }
  void Report(const std::string& line) override {
    EndProgress();
    std::fprintf(stderr, "keepsake-html: %s\n", line.c_str());
  }
  void Progress(int64_t done, int64_t total) override {
    if (!progress_line_) return;
    const int64_t now = clock_.MonotonicMs();
    if (done < total && now - last_ms_ < 250) return;
    last_ms_ = now;
    std::fprintf(stderr, "\rkeepsake-html: %lld items written%s\x1b[K",
                 static_cast<long long>(done),
                 total > done ? (" of about " + std::to_string(total)).c_str() : "");
    shown_ = true;
  }
  bool Interrupted() override { return platform::SignalPending() != 0; }
  void EndProgress() {
    if (!shown_) return;
    std::fputs("\r\x1b[K", stderr);
    shown_ = false;
  }

 private:
  platform::Clock& clock_;
  bool progress_line_;
  bool shown_ = false;
  int64_t last_ms_ = -1000000;
};

}  // namespace

int main(int argc, char** argv) {
  zr::platform::IgnoreFileSizeSignal();
  if (auto code = kUsage.Answer({argv + 1, argv + argc}, std::cout)) {
    return *code;
  }
  std::vector<std::string> positional;
  html::SiteOptions options;
  bool operands_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (operands_only) {
      positional.push_back(arg);
    } else if (arg == "--") {
      operands_only = true;
    } else if (arg == "--title") {
      if (i + 1 >= argc) return kUsage.Error("--title needs a text");
      options.title = argv[++i];
    } else if (arg.rfind("--title=", 0) == 0) {
      options.title = arg.substr(8);
    } else if (arg == "--jobs" || arg.rfind("--jobs=", 0) == 0) {
      std::string value;
      if (arg == "--jobs") {
        if (i + 1 >= argc) return kUsage.Error("--jobs needs a number");
        value = argv[++i];
      } else {
        value = arg.substr(7);
      }
      if (value.empty() || value.size() > 3 ||
          value.find_first_not_of("0123456789") != std::string::npos || std::stoi(value) < 1 ||
          std::stoi(value) > 64) {
        return kUsage.Error("--jobs needs a number from 1 to 64");
      }
      options.threads = std::stoi(value);
    } else if (arg.rfind("--", 0) == 0) {
      return kUsage.Error("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return kUsage.Error("DATADIR and OUTDIR are needed");
  platform::SignalWatch signals(0);
  platform::ExitSteps exit_steps;
  platform::SystemClock clock;
  catalogue::csv::CommandLineFailureUi ui(exit_steps);
  store::Store store(clock, ui);
  ConsoleSiteObserver observer(clock, catalogue::csv::StandardErrorIsTerminal());
  const html::SiteSummary s = html::WriteSite(store, positional[0], positional[1], options, observer);
  observer.EndProgress();
  if (!s.ok) {
    std::fprintf(stderr, "keepsake-html: the web catalogue could not be written; %s is as it was\n",
                 positional[1].c_str());
    return platform::FinishBySignal(1);
  }
  std::fprintf(stderr, "keepsake-html: %lld items, %lld pages, %lld photos in %s\n",
               static_cast<long long>(s.items), static_cast<long long>(s.pages),
               static_cast<long long>(s.photos), positional[1].c_str());
  return platform::FinishBySignal(0);
}

// The --html report of one run: the path checked before the search, what
// the page shows of the reported sets collected while the console's report
// is written as usual, and the page written after the search to a
// temporary file that is then renamed, so the path never holds half a page.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "report/html_page.h"
#include "report/report_collector.h"

namespace quoralt {

class HtmlReport {
 public:
  // Checks that a file can be created beside `path` and that `path` is not
  // a directory; throws RunError naming the path when not. Creates nothing.
  explicit HtmlReport(std::string path, const PageLimits& limits = PageLimits{});

  // The observer to hand the search: collects what the page shows of the
  // sets reported on `db` (a universe of `sectorCount` sectors, `center`).
  SetObserver& Collector(const SectorDatabase& db, int sectorCount, int center);

  // Writes the page of the sets collected, then renames it to the path.
  // Throws RunError on a write failure; the path is then left as it was.
  void Finish(const SectorDatabase& db, const RunHeader& header);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  PageLimits limits_;
  std::optional<ReportCollector> collector_;
};

// A file without a name in the directory of `path`, read and written, gone
// when it is closed or the process ends: scratch room for a long run. -1
// with errno set when it cannot be made.
int OpenScratchFile(const std::string& path);

}  // namespace quoralt

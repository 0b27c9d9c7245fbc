// The --html report of one run: the path checked before the search, every
// reported set collected while the console's report is written as usual,
// and the page written after the search to a temporary file that is then
// renamed, so the path never holds half a page.
#pragma once

#include <memory>
#include <string>

#include "report/html_page.h"
#include "report/report_collector.h"

namespace quoralt {

class HtmlReport {
 public:
  // Checks that a file can be created beside `path` and that `path` is not
  // a directory; throws RunError naming the path when not. Creates nothing.
  explicit HtmlReport(std::string path);

  // The observer to hand the search: collects the sets reported.
  SetObserver& collector() { return collector_; }

  // Writes the page of the sets collected, then renames it to the path.
  // Throws RunError on a write failure; the path is then left as it was.
  void Finish(const SectorDatabase& db, const RunHeader& header,
              const PageLimits& limits = PageLimits{});

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  ReportCollector collector_;
};

}  // namespace quoralt

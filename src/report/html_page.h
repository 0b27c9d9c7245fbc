// The HTML report of a run: one self-contained page (inline style, SVG and
// one small script; no fonts, nothing fetched) with the run's header, an
// overview picture, a table of the reported sets and a picture of every
// protected region. The script only sorts the table; without it the page
// reads the same, its rows in the report's order.
#pragma once

#include <optional>
#include <string>

#include "database/sector_database.h"
#include "report/region_picture.h"
#include "report/report_collector.h"
#include "report/svg_layout.h"
#include "textio/text_output.h"

namespace quoralt {

// What the page's header says of the run.
struct RunHeader {
  std::string mapFile;
  std::string mapFormat;
  int sectorCount = 0;  // the universe's size, which the caller sets
  int center = 1;
  int minimum = 0;
  std::optional<int> maximum;  // --maximum, when given
  int k = 1;
};

// Writes the page for `report` to `sink`, in pieces as it goes.
// REQUIRES: no other thread of this process is running (see RenderAll).
void WriteHtmlPage(ByteSink& sink, const SectorDatabase& db, const RunHeader& header,
                   const CollectedReport& report, const PageLimits& limits = PageLimits{});

// `text` with &, <, >, " and ' written as character references.
std::string EscapeHtml(std::string_view text);

}  // namespace quoralt

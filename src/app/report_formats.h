// The output formats a run can ask for, in one table (OutputFormats): the
// plain report line, the line with a line of region details under it, JSON
// Lines, CSV and the regions entries for reading. Each writes one record
// per reported set; the detail line, the JSON and CSV records walk the
// record fields' table (record_fields.h).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "analysis/engine/engine.h"
#include "analysis/output/explore_tally.h"
#include "analysis/output/region_details.h"
#include "analysis/output/report_format.h"
#include "app/record_fields.h"

namespace quoralt {

// The items of the --detail line, without its indent and line end:
//   "doors 143 516; from center 5 7; deepest 130 at 4 warps; ports 1:2 3:1;
//    dock no; center to door 5, back 6; dock to door 9, back -;
//    ways out 131>140 200>7; unexplored none; unexplored around 88;
//    unreached in none; provisional yes; door holds 143:12; trade pairs
//    130<>131; next to sector 1 no, dock ?, class 0 no"
// (one line; "-" for a member the center does not reach and for a distance
// with no way, "ports none" when the region holds no port, "none" for no
// door, no way out, an empty list, no door that alone holds a sector back;
// "?" for the Space Dock where the map does not say where it is).
void AppendDetailItems(std::string& out, const RegionDetails& details,
                       PortNames names = PortNames::kNumbers);

// The report line, then the detail items on one line indented by four
// blanks, ending in CR LF.
class DetailedTextReportFormat : public ReportFormat {
 public:
  DetailedTextReportFormat(const RegionDetailer& detailer, int sectorCount, int fieldWidth);
  void AppendRecord(std::string& out, std::span<const int> members,
                    std::span<const int> protectedSectors) const override;

 private:
  const RegionDetailer& detailer_;
  TextReportFormat line_;
};

// One JSON object per line, ended by LF:
//   {"members":[..],"count":N,"protected":[..],"doors":[..],"distances":[..],
//    "deepest":{"sector":S,"warps":W},"ports":[9 counts, by class 0..8],
//    "dock":false,"center_to_door":D,"door_to_center":D,"dock_to_door":D,
//    "door_to_dock":D,"ways_out":[[from,to],..],"unexplored":[..],
//    "unexplored_around":[..],"unreached_in":[..],"provisional":B,
//    "door_holds":[one count per door],"trade_pairs":[[a,b],..],
//    "next_to_sector_1":B,"next_to_dock":B,"next_to_class_0":B}
// A distance is null for a member the center does not reach and where
// there is no way (or no Space Dock known); "deepest" is null when nothing
// is protected; "dock" and "next_to_dock" are null when the map does not
// say where the Space Dock is.
class JsonLinesReportFormat : public ReportFormat {
 public:
  explicit JsonLinesReportFormat(const RegionDetailer& detailer) : detailer_(detailer) {}
  void AppendRecord(std::string& out, std::span<const int> members,
                    std::span<const int> protectedSectors) const override;

 private:
  const RegionDetailer& detailer_;
};

// CSV rows ended by CR LF, under CsvHeader(). Lists of sectors are one field
// each, the sectors separated by blanks, and so are the ways out, each
// "from>to", and the trading pairs, each "a<>b"; "-" stands for an
// unreached member's distance; deepest and deepest_warps are empty when
// nothing is protected, a distance to or from a door when there is no way,
// dock and next_to_dock when the map does not say where the Space Dock is.
class CsvReportFormat : public ReportFormat {
 public:
  explicit CsvReportFormat(const RegionDetailer& detailer) : detailer_(detailer) {}
  void AppendRecord(std::string& out, std::span<const int> members,
                    std::span<const int> protectedSectors) const override;

 private:
  const RegionDetailer& detailer_;
};

// An entry per reported set for a player to read, lines ended by CR LF and
// wrapped to `width` columns, then a blank line:
//   Set 95 (k = 1): 4 sectors behind 1 door, 95
//     sectors 42 471 853 980
//       42  door 95; two-way 471 853
//      ...
//     details doors 95; from center 10; ...
//     seal test: avoid 95, plot a course from 1 to 42: no course, sealed
// The head line ends in ", provisional" for a provisional region; the
// details name the port classes as players do.
// A protected sector's line lists its neighbours by how they are joined to
// it: door (one of the set's doors), two-way, one-way in, one-way out, and
// unexplored (the warp back is unknown, for the map does not know the
// warps of the sector that would have it).
class RegionsReportFormat : public ReportFormat {
 public:
  RegionsReportFormat(const RegionDetailer& detailer, int sectorCount, int width);
  void AppendRecord(std::string& out, std::span<const int> members,
                    std::span<const int> protectedSectors) const override;

 private:
  const RegionDetailer& detailer_;
  int fieldWidth_;
  int width_;
};

// Sees the regions of a --format=regions report as they are written, on the
// writing thread, and gives the list that closes the report: the unexplored
// sectors the most provisional regions wait on (ExploreTally), best first,
// each with its distance from the center and the first entries it settles,
// wrapped as the entries are:
//   Explore next: 2 sectors that 3 provisional entries wait on
//     26398: 4 warps from the center; settles 2 entries: 2 291, 5 77
// Nothing when no entry is provisional.
class ExploreNextList : public SetObserver {
 public:
  ExploreNextList(const RegionDetailer& detailer, int sectorCount, int width);
  void Observe(std::span<const int> members, std::span<const int> protectedSectors,
               bool written) override;
  std::string Text() const;

 private:
  const RegionDetailer& detailer_;
  ExploreTally tally_;
  int width_;
};

// The header row of CsvReportFormat's rows, with its line end.
std::string CsvHeader();

// What a format's writer is made from. `detailer` must outlive the writer;
// it is used only when details are written.
struct FormatContext {
  const RegionDetailer& detailer;
  int sectorCount;
  bool detail;  // --detail: the text format writes the details under each line
  int columns;  // the width of a regions entry
};

// One output format, as --format names it: a new format is one entry of
// OutputFormats(), which the options, --help, the dialogue and main read.
struct OutputFormat {
  std::string_view name;  // as --format names it
  // Its line of --help (lines after the first start in the help's second column).
  std::string_view help;
  // Standard output carries its records alone, and the dialogue goes to
  // standard error.
  bool recordsApart;
  // What opens the report, written by its first shard alone so that the
  // shards join; null: nothing.
  std::string (*header)();
  // A whole report ends with what to explore next (ExploreNextList).
  bool exploreNext;
  std::unique_ptr<ReportFormat> (*make)(const FormatContext& context);
};

// Every format, in the order --help lists them; the first is the default.
std::span<const OutputFormat> OutputFormats();

}  // namespace quoralt

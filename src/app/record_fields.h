// The fields of a reported set's record, in their order: one table that the
// --detail line, the JSON Lines records and the CSV rows all walk, so that a
// new field is one entry. Fields are only ever added at the end, so that
// the places of the others stay where scripts read them.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "analysis/output/region_details.h"

namespace quoralt {

// How the --detail items name port classes: by number (0..8), or by the
// names players use (PortClassName: "BBS", .., "class 0").
enum class PortNames { kNumbers, kClassNames };

// A reported set and its details, as the fields read them.
struct Record {
  std::span<const int> members;
  std::span<const int> protectedSectors;
  const RegionDetails& details;
};

struct RecordField {
  std::string_view name;        // its JSON key
  std::string_view csvColumns;  // its CSV columns, comma-separated (mostly the name)
  // What stands before its --detail item: "; ", or ", " inside a group of
  // items (the way back after the way there, say).
  std::string_view detailJoin;
  nlohmann::ordered_json (*json)(const Record& record);
  // Appends its CSV columns' values, comma-separated.
  void (*csv)(std::string& out, const Record& record);
  // Appends its --detail item, or nothing when it has nothing to say; null
  // for a field the report line itself shows (the members, the sectors).
  void (*detail)(std::string& out, const Record& record, PortNames names);
};

// Every field, in the order of the records.
std::span<const RecordField> RecordFields();

// Appends `values` separated by blanks, `unreached` for a negative one (a
// member the center does not reach): how every record lists sectors.
void AppendList(std::string& out, std::span<const int> values, const char* unreached = "-");

}  // namespace quoralt

#include "app/minimal_report.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "analysis/fast_engine.h"
#include "analysis/minimal_sets.h"
#include "analysis/separator_engine.h"
#include "analysis/separator_family.h"
#include "analysis/warp_graph.h"

namespace quoralt {
namespace {

using SetKeys = std::unordered_set<std::uint64_t>;

// A set of at most four sectors (each below 65536) packed into one number;
// the member at `skip` is left out (none when skip is past the end).
std::uint64_t PackSet(std::span<const int> members, std::size_t skip) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i != skip) key = key << 16 | static_cast<std::uint64_t>(members[i]);
  }
  return key;
}

bool HasPassingSubset(std::span<const int> members, const SetKeys& smaller) {
  if (members.size() < 2) return false;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (smaller.count(PackSet(members, i)) != 0) return true;
  }
  return false;
}

// What an engine writes while one size is searched, read back in the
// engine's order by MinimalFilter:
//   "P m1 m2 ...\n"              a passing set that is not minimal
//   "M m1 m2 ... L\n" + record   a minimal set and its L-byte record
// The minimal sets are decided and their records made in the engine's
// threads; `smaller` is only read while the search runs.
class LevelFormat : public ReportFormat {
 public:
  LevelFormat(const ReportFormat& format, const SetKeys& smaller, bool keepPassing)
      : format_(format), smaller_(smaller), keepPassing_(keepPassing) {}

  void AppendRecord(std::string& out, std::span<const int> members,
                    std::span<const int> protectedSectors) const override {
    const bool minimal = !HasPassingSubset(members, smaller_);
    if (!minimal && !keepPassing_) return;
    out += minimal ? 'M' : 'P';
    for (int s : members) out += ' ' + std::to_string(s);
    if (!minimal) {
      out += '\n';
      return;
    }
    std::string record;
    format_.AppendRecord(record, members, protectedSectors);
    out += ' ' + std::to_string(record.size()) + '\n';
    out += record;
  }

 private:
  const ReportFormat& format_;
  const SetKeys& smaller_;
  const bool keepPassing_;  // passing sets are written for the next size
};

// Reads LevelFormat's output, passes the minimal sets' records on to `out`
// and collects every passing set.
class MinimalFilter : public ByteSink {
 public:
  explicit MinimalFilter(TextOutput& out) : out_(out) {}

  void Write(const char* data, std::size_t size) override {
    pending_.append(data, size);
    std::size_t pos = 0;
    while (true) {
      const std::size_t end = pending_.find('\n', pos);
      if (end == std::string::npos) break;
      const std::string_view head = std::string_view(pending_).substr(pos, end - pos);
      Parse(head.substr(1), values_);
      std::size_t next = end + 1;
      if (head[0] == 'M') {
        const std::size_t length = static_cast<std::size_t>(values_.back());
        if (pending_.size() - next < length) break;  // the record is still to come
        values_.pop_back();
        out_.WriteLines(std::string_view(pending_).substr(next, length));
        next += length;
      }
      passing_.insert(PackSet(values_, values_.size()));
      pos = next;
    }
    pending_.erase(0, pos);
  }

  SetKeys& passing() { return passing_; }

 private:
  static void Parse(std::string_view text, std::vector<int>& values) {
    values.clear();
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
      int value = 0;
      p = std::from_chars(p + 1, end, value).ptr;  // past the blank
      values.push_back(value);
    }
  }

  TextOutput& out_;
  SetKeys passing_;
  std::string pending_;  // the start of a line or record not yet complete
  std::vector<int> values_;
};

// The minimal sets from the separator family, each checked by a search with
// the set closed. False, with nothing written, when the family is out of
// its budget.
bool WriteFromFamily(const SectorDatabase& db, const SearchQuery& query, int threads,
                     const ReportFormat& format, TextOutput& out) {
  const WarpGraph g = BuildWarpGraph(db.sectors, query.sectorCount);
  const SeparatorFamily family =
      FindSeparatorFamily(g, query.center, query.k, threads == 0 ? AvailableThreads() : threads,
                          FamilyBudget(query.k, query.sectorCount));
  if (!family.complete) return false;
  const int n = query.sectorCount;
  std::vector<std::uint8_t> base(n + 1, 0);
  std::vector<std::uint16_t> queue(n + 1);
  MarkReached(g, query.center, std::vector<std::uint8_t>(n + 1, 0), base, queue);
  CutSearch search(g, query.center, base);
  std::vector<int> members;
  std::vector<int> cut;
  std::string record;
  for (const MinimalSet& set : FindMinimalSets(g, family, query.minimum, query.k, true, threads)) {
    members.assign(set.members.begin(), set.members.end());
    search.Of(members, cut);
    if (!std::equal(cut.begin(), cut.end(), set.protectedSectors.begin(),
                    set.protectedSectors.end())) {
      throw std::logic_error("separator family disagrees with a search");
    }
    record.clear();
    format.AppendRecord(record, members, cut);
    out.WriteLines(record);
  }
  return true;
}

}  // namespace

void SearchMinimalSets(const MinimalMethod& method, const SectorDatabase& db,
                       const SearchQuery& query, const SectorSet& baseSet, int baseCount,
                       TextOutput& out) {
  assert(query.shardCount == 1);
  const TextReportFormat plainLine(query.sectorCount, SectorFieldWidth(query.sectorCount));
  const ReportFormat& format = query.format != nullptr ? *query.format : plainLine;
  if (query.minimum < 0) return;
  if (method.fromFamily && query.k >= 4 &&
      WriteFromFamily(db, query, method.threads, format, out)) {
    return;
  }
  SetKeys smaller;  // the passing sets of one member fewer
  for (int r = 1; r <= query.k && r <= MaxCutVertices; ++r) {
    const LevelFormat level(format, smaller, r < query.k);
    SearchQuery levelQuery = query;
    levelQuery.k = r;
    levelQuery.format = &level;
    auto filter = std::make_unique<MinimalFilter>(out);
    MinimalFilter& sets = *filter;
    SetKeys passing;
    {
      TextOutput lines(std::move(filter), false);
      method.makeEngine()->Search(db, levelQuery, baseSet, baseCount, lines);
      lines.Flush();
      passing.swap(sets.passing());
    }
    smaller.swap(passing);
  }
}

}  // namespace quoralt

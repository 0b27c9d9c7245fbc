#include "app/minimal_report.h"

#include <cassert>
#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace quoralt {
namespace {

// A set of at most four sectors (each below 65536) packed into one number.
std::uint64_t PackSet(const std::vector<int>& members, std::size_t skip) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i != skip) key = key << 16 | static_cast<std::uint64_t>(members[i]);
  }
  return key;
}

// Hands the engines' sets over as "members|protected" text lines, so that
// they can be read back in the order the engine writes them.
class PlainListFormat : public ReportFormat {
 public:
  void AppendRecord(std::string& out, std::span<const int> members,
                    std::span<const int> protectedSectors) const override {
    for (int s : members) out += std::to_string(s) + ' ';
    out += '|';
    for (int s : protectedSectors) out += std::to_string(s) + ' ';
    out += '\n';
  }
};

// Reads the lines of one size's plain report, writes the minimal sets among
// them to `out` and remembers every passing set for the next size.
class MinimalFilter : public ByteSink {
 public:
  MinimalFilter(const ReportFormat& format, TextOutput& out,
                const std::unordered_set<std::uint64_t>& smaller, bool keepPassing)
      : format_(format), out_(out), smaller_(smaller), keepPassing_(keepPassing) {}

  void Write(const char* data, std::size_t size) override {
    pending_.append(data, size);
    std::size_t start = 0;
    for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos;
         start = end + 1) {
      Take(std::string_view(pending_).substr(start, end - start));
    }
    pending_.erase(0, start);
  }

  std::unordered_set<std::uint64_t>& passing() { return passing_; }

 private:
  void Take(std::string_view line) {
    const std::size_t bar = line.find('|');
    members_.clear();
    Parse(line.substr(0, bar), members_);
    if (keepPassing_) passing_.insert(PackSet(members_, members_.size()));
    if (members_.size() > 1) {
      for (std::size_t i = 0; i < members_.size(); ++i) {
        if (smaller_.count(PackSet(members_, i)) != 0) return;
      }
    }
    protected_.clear();
    Parse(line.substr(bar + 1), protected_);
    record_.clear();
    format_.AppendRecord(record_, members_, protected_);
    out_.WriteLines(record_);
  }
  static void Parse(std::string_view text, std::vector<int>& values) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
      int value = 0;
      p = std::from_chars(p, end, value).ptr + 1;  // past the blank
      values.push_back(value);
    }
  }

  const ReportFormat& format_;
  TextOutput& out_;
  const std::unordered_set<std::uint64_t>& smaller_;
  const bool keepPassing_;
  std::unordered_set<std::uint64_t> passing_;
  std::string pending_;
  std::vector<int> members_;
  std::vector<int> protected_;
  std::string record_;
};

}  // namespace

void SearchMinimalSets(const EngineFactory& makeEngine, SectorDatabase& db,
                       const SearchQuery& query, const SectorSet& baseSet, int baseCount,
                       TextOutput& out) {
  assert(query.shardCount == 1);
  const TextReportFormat plainLine(query.sectorCount);
  const ReportFormat& format = query.format != nullptr ? *query.format : plainLine;
  const PlainListFormat list;
  std::unordered_set<std::uint64_t> smaller;  // the passing sets one member smaller
  for (int r = 1; r <= query.k && r <= MaxCutVertices; ++r) {
    SearchQuery level = query;
    level.k = r;
    level.format = &list;
    auto filter = std::make_unique<MinimalFilter>(format, out, smaller, r < query.k);
    MinimalFilter& sets = *filter;
    {
      TextOutput lines(std::move(filter), false);
      makeEngine()->Search(db, level, baseSet, baseCount, lines);
      lines.Flush();
      smaller.swap(sets.passing());
    }
  }
}

}  // namespace quoralt

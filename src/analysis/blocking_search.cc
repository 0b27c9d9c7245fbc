#include "analysis/blocking_search.h"

#include <cassert>
#include <optional>
#include <vector>

#include "analysis/reachability.h"
#include "analysis/shard.h"

namespace quoralt {
namespace {

class ReferenceEngine : public BlockingSetEngine {
 public:
  void Search(const SectorDatabase& db, const SearchQuery& query, const SectorSet& baseSet,
              int baseCount, TextOutput& out) override;

 private:
  void RunLevel(int depth, int first);
  void EvaluateBlockingSet(const SectorSet& candidate);

  // State of one search. The members are blocked in a copy of the
  // database, so the caller's stays as it is.
  std::unique_ptr<SectorDatabase> db_;
  const SectorSet* baseSet_ = nullptr;
  TextOutput* out_ = nullptr;
  SearchQuery query_;
  int baseCount_ = 0;
  SearchProgress progress_;
  std::optional<ShardRange> shard_;
  int first_ = 0;  // the first member, while deeper levels run
  std::unique_ptr<TextReportFormat> ownFormat_;  // when the query names none
  const ReportFormat* format_ = nullptr;
  std::vector<int> members_;
  std::vector<int> protected_;
  std::string record_;
  SectorSet candidate_{};
  SectorSet scratchSet_{};
};

void ReferenceEngine::Search(const SectorDatabase& db, const SearchQuery& query,
                             const SectorSet& baseSet, int baseCount, TextOutput& out) {
  assert(query.k >= 1 && query.k <= MaxCutVertices);
  db_ = std::make_unique<SectorDatabase>(db);
  baseSet_ = &baseSet;
  out_ = &out;
  query_ = query;
  baseCount_ = baseCount;
  candidate_.fill(false);
  progress_ = SearchProgress{};
  format_ = query.format;
  if (format_ == nullptr) {
    ownFormat_ = std::make_unique<TextReportFormat>(query.sectorCount);
    format_ = ownFormat_.get();
  }
  shard_.emplace(query);
  progress_.setsTotal = shard_->sets();
  if (query.k == 1 && !shard_->Contains(0, 0)) return;
  RunLevel(1, 1);
}

// Level `depth` counts from `first` up to sectorCount - k + depth; deeper
// levels start above the value of the level that runs them.
void ReferenceEngine::RunLevel(int depth, int first) {
  const int last = query_.sectorCount - query_.k + depth;
  for (int v = first; v <= last; ++v) {
    if (v == query_.center) continue;
    if (depth == 1) first_ = v;
    // A shard holds the sets that lead with given members (shard.h).
    if (query_.k == 2 && depth == 1 && !shard_->Contains(v, 0)) continue;
    if (query_.k >= 3 && depth == 2 && !shard_->Contains(first_, v)) continue;
    candidate_[v] = true;
    if (depth == query_.k) {
      EvaluateBlockingSet(candidate_);
    } else {
      RunLevel(depth + 1, v + 1);
    }
    candidate_[v] = false;
  }
}

void ReferenceEngine::EvaluateBlockingSet(const SectorSet& candidate) {
  if ((++progress_.setsTried & 0x3FFF) == 0 && query_.progress) query_.progress(progress_);
  MarkBlocked(*db_, candidate, query_.sectorCount);
  int newCount =
      CountReachable(db_->sectors, query_.center, scratchSet_, *out_, query_.sectorCount);
  ClearBlocked(*db_, query_.sectorCount);
  if (baseCount_ - newCount <= query_.minimum) return;
  members_.clear();
  protected_.clear();
  for (int s = 1; s <= query_.sectorCount; ++s) {
    if (candidate[s]) members_.push_back(s);
    if ((*baseSet_)[s] && !scratchSet_[s]) protected_.push_back(s);
  }
  record_.clear();
  format_->AppendRecord(record_, members_, protected_);
  out_->WriteLines(record_);
  ++progress_.linesWritten;
}

}  // namespace

std::unique_ptr<BlockingSetEngine> MakeReferenceEngine() {
  return std::make_unique<ReferenceEngine>();
}

std::uint64_t SetCount(int n, int r) {
  if (r < 0 || r > n) return 0;
  std::uint64_t count = 1;
  for (int i = 1; i <= r; ++i) count = count * static_cast<std::uint64_t>(n - r + i) / i;
  return count;
}

}  // namespace quoralt

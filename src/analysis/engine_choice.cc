#include "analysis/engine_choice.h"

#include <cstdint>

#include "analysis/fast_engine.h"
#include "analysis/separator_engine.h"

namespace quoralt {
namespace {

// Search states the separator family may take at k = 4 before the trees
// are used instead: about a minute and a half of one core, less than the
// trees take at k = 4. On full universes the family takes 0.15 to 1
// million states at k = 4 and 5 for most centers, but a center with only
// two ways out lets nearly every region grow over the whole map (4 million
// and far more). At k = 5 the trees take hours, so the family always goes on.
constexpr std::uint64_t kFamilyBudgetAtFour = 4000000;

class ChoosingEngine : public BlockingSetEngine {
 public:
  explicit ChoosingEngine(int threads) : threads_(threads) {}
  void Search(SectorDatabase& db, const SearchQuery& query, const SectorSet& baseSet, int baseCount,
              TextOutput& out) override {
    const int threads = threads_;
    std::unique_ptr<BlockingSetEngine> engine;
    if (query.k <= 3) {
      engine = MakeFastEngine(threads);
    } else {
      engine = MakeSeparatorEngine(
          threads, 1 << 20, [threads] { return MakeFastEngine(threads); },
          query.k == 4 ? kFamilyBudgetAtFour : 0);
    }
    engine->Search(db, query, baseSet, baseCount, out);
  }

 private:
  int threads_;
};

}  // namespace

std::unique_ptr<BlockingSetEngine> MakeDefaultEngine(int threads) {
  return std::make_unique<ChoosingEngine>(threads);
}

}  // namespace quoralt

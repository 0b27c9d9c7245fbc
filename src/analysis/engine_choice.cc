#include "analysis/engine_choice.h"

#include "analysis/fast_engine.h"
#include "analysis/separator_engine.h"

namespace quoralt {
namespace {

class ChoosingEngine : public BlockingSetEngine {
 public:
  explicit ChoosingEngine(int threads) : threads_(threads) {}
  void Search(SectorDatabase& db, const SearchQuery& query, const SectorSet& baseSet, int baseCount,
              TextOutput& out) override {
    std::unique_ptr<BlockingSetEngine> engine =
        query.k <= 2 ? MakeFastEngine(threads_) : MakeSeparatorEngine(threads_);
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

#include "analysis/default_engine.h"

#include "analysis/engine/search_runner.h"
#include "analysis/reference/reference_engine.h"
#include "analysis/separators/separator_engine.h"
#include "analysis/trees/tree_engine.h"

namespace quoralt {
namespace {

constexpr std::uint64_t kFamilyStatesAtK4 = 4'000'000;

class DefaultEngine : public BlockingSetEngine {
 public:
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    if (setup.k <= 3) return MakeTreeEngine()->Plan(setup);
    return MakeSeparatorEngine(MakeTreeEngine(), FamilyBudget(setup.k))->Plan(setup);
  }
};

}  // namespace

std::uint64_t FamilyBudget(int k) { return k == 4 ? kFamilyStatesAtK4 : 0; }

std::unique_ptr<BlockingSetEngine> MakeDefaultEngine() { return std::make_unique<DefaultEngine>(); }

std::unique_ptr<BlockingSetEngine> MakeEngine(EngineKind kind) {
  switch (kind) {
    case EngineKind::kDefault:
      return MakeDefaultEngine();
    case EngineKind::kTree:
      return MakeTreeEngine();
    case EngineKind::kSeparators:
      return MakeSeparatorEngine();
    case EngineKind::kReference:
      return MakeReferenceEngine();
  }
  return MakeDefaultEngine();
}

}  // namespace quoralt

#include "analysis/separators/separator_engine.h"

#include <atomic>
#include <memory>
#include <utility>

namespace quoralt {
namespace {

class SeparatorEngine : public BlockingSetEngine {
 public:
  // No budget without a fallback.
  SeparatorEngine(std::unique_ptr<BlockingSetEngine> fallback, std::uint64_t familyBudget,
                  std::uint64_t minimalBudget, const SeparatorOptions& options)
      : fallback_(std::move(fallback)),
        familyBudget_(fallback_ ? familyBudget : 0),
        minimalBudget_(fallback_ ? minimalBudget : 0),
        options_(options) {}

  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    static const std::atomic<bool> never{false};  // a run of this engine is not cancelled
    std::unique_ptr<SearchPlan> plan =
        PrepareSeparatorPlan(setup, familyBudget_, minimalBudget_, never, options_);
    return plan ? std::move(plan) : fallback_->Plan(setup);
  }

 private:
  std::unique_ptr<BlockingSetEngine> fallback_;
  std::uint64_t familyBudget_;
  std::uint64_t minimalBudget_;
  SeparatorOptions options_;
};

}  // namespace

std::unique_ptr<BlockingSetEngine> MakeSeparatorEngine(std::unique_ptr<BlockingSetEngine> fallback,
                                                       std::uint64_t familyBudget,
                                                       std::uint64_t minimalBudget,
                                                       const SeparatorOptions& options) {
  return std::make_unique<SeparatorEngine>(std::move(fallback), familyBudget, minimalBudget,
                                           options);
}

}  // namespace quoralt

#include "app/driver.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "textio/run_error.h"

namespace quoralt {
namespace {

// A search that fails the way `kind` says, as soon as it is planned.
class FailingEngine : public BlockingSetEngine {
 public:
  explicit FailingEngine(int kind) : kind_(kind) {}
  std::unique_ptr<SearchPlan> Plan(const SearchSetup&) const override {
    if (kind_ == 1) throw RunError("map.dat: cannot be read");
    if (kind_ == 2) throw std::bad_alloc();
    throw std::logic_error("the separator family disagrees with a search");
  }

 private:
  int kind_;
};

// Each way a run ends has its own status; a failure's line names it.
TEST(DriverTest, EachEndHasItsExitStatus) {
  const struct {
    int kind;
    int status;
    const char* endOfOut;
  } cases[] = {
      {1, kExitFailure, "quoralt: map.dat: cannot be read\r\n"},
      {2, kExitFailure, "] "},  // the line goes to standard error
      {3, kExitInternalError, "] "},
  };
  for (const auto& c : cases) {
    const FailingEngine engine(c.kind);
    RunSettings settings;
    settings.options.dataFileName = QUORALT_SAMPLE;
    settings.searchEngine = &engine;
    const std::string typed = "1\n0\n1\n";  // center 1, minimum 0, k = 1
    std::string written;
    TextInput console(MakeStringSource(typed), LineEnds::kAny, "console");
    TextOutput out(MakeStringSink(written), false);
    int cleared = 0;
    EXPECT_EQ(RunReported(settings, console, out, [&] { ++cleared; }), c.status) << c.kind;
    EXPECT_EQ(cleared, 1);
    const std::string end = c.endOfOut;
    ASSERT_GE(written.size(), end.size()) << written;
    EXPECT_EQ(written.substr(written.size() - end.size()), end) << c.kind;
  }
}

}  // namespace
}  // namespace quoralt

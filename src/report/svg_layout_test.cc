/*
 * Checks RenderAll from the outside: results keep their jobs' order whatever worker count is asked
 * for, and a graph that cannot be parsed comes out as RunError.
 */
#include "report/svg_layout.h"

#include <gtest/gtest.h>

#include "textio/run_error.h"

namespace quoralt {
namespace {

// A small graph whose one node is named after `i`, so each SVG says whose it is.
LayoutJob Job(int i) { return LayoutJob{"digraph g { n" + std::to_string(i) + " -> m; }", "dot"}; }

TEST(RenderAllTest, EverySvgComesBackInItsPlaceWhateverTheWorkers) {
  std::vector<LayoutJob> jobs;
  for (int i = 0; i < 40; ++i) jobs.push_back(Job(i));
  // Trailing spaces leave the graph alone but raise its cost to 5022, above the 888 of the other
  // 39 jobs together, so it gets a share to itself once there are two.
  jobs[7].dot += std::string(5000, ' ');  // a dearer job, balanced apart
  for (int workers : {1, 3, 8}) {
    const std::vector<std::string> svg = RenderAll(jobs, workers);
    ASSERT_EQ(svg.size(), jobs.size()) << workers;
    for (std::size_t i = 0; i < svg.size(); ++i) {
      EXPECT_EQ(svg[i].rfind("<svg", 0), 0u) << workers << " " << i;
      EXPECT_NE(svg[i].find("<title>n" + std::to_string(i) + "</title>"), std::string::npos)
          << workers << " " << i;
    }
  }
}

TEST(RenderAllTest, AGraphGraphvizRefusesIsARunError) {
  const std::vector<LayoutJob> jobs = {Job(0), {"digraph { a -> ", "dot"}, Job(2)};
  for (int workers : {1, 2}) {
    try {
      RenderAll(jobs, workers);
      ADD_FAILURE() << workers << " workers: no error";
    } catch (const RunError& error) {
      // Only the start is compared, since Graphviz's own message may follow.
      EXPECT_EQ(std::string(error.what()).rfind("Graphviz: cannot read a generated graph", 0), 0u)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace quoralt

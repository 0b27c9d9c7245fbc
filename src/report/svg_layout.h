// Lays out graphs written in the DOT language and draws them as SVG, through
// the Graphviz libraries (cgraph and gvc) linked into the program: no
// external program is run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct GVC_s;

namespace quoralt {

// One Graphviz context. Graphviz keeps global state, so one context is used
// by one thread at a time.
class SvgLayout {
 public:
  SvgLayout();
  ~SvgLayout();
  SvgLayout(const SvgLayout&) = delete;
  SvgLayout& operator=(const SvgLayout&) = delete;

  // The <svg> element of `dot` laid out by `engine` ("dot", "neato", "sfdp",
  // ...), without the XML prolog, ready to stand inside an HTML page.
  // Throws RunError when Graphviz refuses the graph or the engine.
  std::string Render(std::string_view dot, const char* engine);

 private:
  GVC_s* context_;
};

struct LayoutJob {
  std::string dot;
  const char* engine;
  int costPerByte = 1;  // how much dearer than a small dot graph each byte of `dot` is to lay out
};

// Renders every job, in up to `workers` processes at once, never more than
// the machine has cores. Graphviz is not thread-safe, so each share is laid
// out in a forked copy of this process and comes back through a pipe. The
// SVG of job i is at index i.
// REQUIRES: no other thread of this process is running.
std::vector<std::string> RenderAll(const std::vector<LayoutJob>& jobs, int workers);

}  // namespace quoralt

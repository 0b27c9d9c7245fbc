#include "report/svg_layout.h"

#include <graphviz/gvc.h>
#include <graphviz/gvplugin.h>
#ifndef _WIN32
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "textio/run_error.h"
#include "textio/text_input.h"

// The plugins linked into the program: the SVG renderer and the dot and
// neato/sfdp layouts. A context that knows only these does not look for
// other plugins at run time, and measures text by Graphviz's own font
// tables instead of a font library, so every machine draws the same bytes.
extern "C" {
extern gvplugin_library_t gvplugin_core_LTX_library;
extern gvplugin_library_t gvplugin_dot_layout_LTX_library;
extern gvplugin_library_t gvplugin_neato_layout_LTX_library;
#ifdef _WIN32
// From the Windows build of Graphviz (cmake/graphviz-mingw/rand.h): its
// random generators put back as a new process has them.
void quoralt_gv_reset_random(void);
#endif
}

namespace quoralt {
namespace {

const lt_symlist_t kPlugins[] = {
    {"gvplugin_core_LTX_library", &gvplugin_core_LTX_library},
    {"gvplugin_dot_layout_LTX_library", &gvplugin_dot_layout_LTX_library},
    {"gvplugin_neato_layout_LTX_library", &gvplugin_neato_layout_LTX_library},
    {nullptr, nullptr},
};

// Frees a parsed graph and its layout on every way out.
struct GraphHolder {
  GVC_t* context;
  Agraph_t* graph;
  bool laidOut = false;
  ~GraphHolder() {
    if (laidOut) gvFreeLayout(context, graph);
    if (graph) agclose(graph);
  }
};

// ": " and Graphviz's last error message, or nothing.
std::string LastError() {
  char* message = aglasterr();  // a copy that is ours to free
  std::string text = message ? message : "";
  std::free(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "" : ": " + text;
}

}  // namespace

SvgLayout::SvgLayout() : context_(gvContextPlugins(kPlugins, 0)) {
  // Graphviz's warnings would reach standard error; a failure is reported
  // through RunError with Graphviz's last message instead.
  agseterr(AGMAX);
  if (context_ == nullptr) throw RunError("Graphviz: cannot start a layout context");
}

SvgLayout::~SvgLayout() { gvFreeContext(context_); }

std::string SvgLayout::Render(std::string_view dot, const char* engine) {
  std::string text(dot);  // agmemread needs a terminated string
#ifdef _WIN32
  // Every picture is laid out in this one process (see RenderAll); each
  // starts from the random state of a new process, as a layout worker on
  // Linux does, so that the same graph gets the same layout every time.
  quoralt_gv_reset_random();
#endif
  GraphHolder holder{context_, agmemread(text.c_str())};
  if (holder.graph == nullptr)
    throw RunError("Graphviz: cannot read a generated graph" + LastError());
  if (gvLayout(context_, holder.graph, engine) != 0) {
    throw RunError(std::string("Graphviz: layout engine ") + engine + " failed" + LastError());
  }
  holder.laidOut = true;
  char* data = nullptr;
  unsigned int length = 0;
  if (gvRenderData(context_, holder.graph, "svg", &data, &length) != 0 || data == nullptr) {
    throw RunError("Graphviz: cannot draw SVG");
  }
  std::string svg(data, length);
  gvFreeRenderData(data);
  // The prolog, doctype and comment before the element have no place in HTML.
  std::size_t start = svg.find("<svg");
  if (start == std::string::npos) throw RunError("Graphviz: SVG output has no <svg> element");
  return svg.substr(start);
}

}  // namespace quoralt

namespace quoralt {
namespace {

// A worker's reply on its pipe, per job: a status byte ('+' for an SVG, '!'
// for an error message that ends the reply) and the text's length in 20
// decimal digits, then the text.
void AppendReply(std::string& out, char status, const std::string& text) {
  char header[24];
  std::snprintf(header, sizeof header, "%c%020zu", status, text.size());
  out.append(header, 21);
  out += text;
}

// Renders `mine` of `jobs` into one reply stream.
std::string RenderShare(const std::vector<LayoutJob>& jobs, const std::vector<int>& mine) {
  std::string reply;
  try {
    SvgLayout layout;
    for (int j : mine) AppendReply(reply, '+', layout.Render(jobs[j].dot, jobs[j].engine));
  } catch (const std::exception& error) {
    AppendReply(reply, '!', error.what());
  }
  return reply;
}

// Splits a reply stream back into the SVGs of `mine`; throws RunError with
// the worker's message when it failed.
void TakeReply(const std::string& reply, const std::vector<int>& mine,
               std::vector<std::string>& out) {
  std::size_t at = 0;
  for (int j : mine) {
    if (reply.size() < at + 21) throw RunError("Graphviz: a layout worker ended early");
    const char status = reply[at];
    const std::size_t length = std::stoull(reply.substr(at + 1, 20));
    if (reply.size() < at + 21 + length) throw RunError("Graphviz: a layout worker ended early");
    std::string text = reply.substr(at + 21, length);
    at += 21 + length;
    if (status != '+') throw RunError(text);
    out[j] = std::move(text);
  }
}

std::size_t Cost(const LayoutJob& job) { return job.dot.size() * job.costPerByte; }

// Shares of about equal work: the largest jobs first, each to the share
// with the least so far (the DOT text's length, weighted, stands for its cost).
std::vector<std::vector<int>> Balance(const std::vector<LayoutJob>& jobs, int workers) {
  std::vector<int> order(jobs.size());
  for (std::size_t j = 0; j < order.size(); ++j) order[j] = static_cast<int>(j);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return Cost(jobs[a]) > Cost(jobs[b]); });
  std::vector<std::vector<int>> shares(workers);
  std::vector<std::size_t> load(workers, 0);
  for (int j : order) {
    const int w = static_cast<int>(std::min_element(load.begin(), load.end()) - load.begin());
    shares[w].push_back(j);
    load[w] += Cost(jobs[j]);
  }
  for (auto& share : shares) std::sort(share.begin(), share.end());
  return shares;
}

}  // namespace

std::vector<std::string> RenderAll(const std::vector<LayoutJob>& jobs, int workers) {
  std::vector<std::string> out(jobs.size());
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  workers = std::max(1, std::min({workers, cores, static_cast<int>(jobs.size())}));
#ifdef _WIN32
  // Windows has no fork, and Graphviz lays out one graph at a time in a
  // process: the pictures are drawn one after another.
  workers = 1;
#endif
  const std::vector<std::vector<int>> shares = Balance(jobs, workers);
  if (workers == 1) {
    TakeReply(RenderShare(jobs, shares[0]), shares[0], out);
    return out;
  }
#ifndef _WIN32

  struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::string reply;
  };
  std::vector<Worker> running(workers);
  std::string startFailure;
  for (int w = 0; w < workers && startFailure.empty(); ++w) {
    int ends[2];
    if (pipe(ends) != 0) {
      startFailure = std::strerror(errno);
      break;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
      startFailure = std::strerror(errno);
      close(ends[0]);
      close(ends[1]);
      break;
    }
    if (pid == 0) {
      close(ends[0]);
      const std::string reply = RenderShare(jobs, shares[w]);
      std::size_t done = 0;
      while (done < reply.size()) {
        const ssize_t n = write(ends[1], reply.data() + done, reply.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(1);
        done += static_cast<std::size_t>(n);
      }
      _exit(0);  // no destructors, flushes or exit handlers of the parent's state
    }
    close(ends[1]);
    running[w].pid = pid;
    running[w].fd = ends[0];
  }

  // Every pipe is drained as data comes, so no worker waits on a full pipe.
  std::vector<pollfd> open;
  for (;;) {
    open.clear();
    for (const Worker& worker : running) {
      if (worker.fd >= 0) open.push_back(pollfd{worker.fd, POLLIN, 0});
    }
    if (open.empty()) break;
    if (poll(open.data(), open.size(), -1) < 0) {
      if (errno == EINTR) continue;
      startFailure = std::strerror(errno);
      break;
    }
    for (const pollfd& p : open) {
      if (p.revents == 0) continue;
      Worker& worker = *std::find_if(running.begin(), running.end(),
                                     [&](const Worker& x) { return x.fd == p.fd; });
      char buffer[kReadBlock];
      const ssize_t n = read(worker.fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(worker.fd);
        worker.fd = -1;
      } else {
        worker.reply.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  bool allExited = true;
  for (Worker& worker : running) {
    if (worker.fd >= 0) close(worker.fd);
    if (worker.pid < 0) continue;
    int status = 0;
    while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) allExited = false;
  }
  if (!startFailure.empty()) throw RunError("cannot start layout workers: " + startFailure);
  if (!allExited) throw RunError("Graphviz: a layout worker failed");
  for (int w = 0; w < workers; ++w) TakeReply(running[w].reply, shares[w], out);
#endif
  return out;
}

}  // namespace quoralt

#include "report/html_report.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "textio/run_error.h"

namespace quoralt {
namespace {

std::string Failure(const std::string& path, const char* what, int error) {
  return "cannot " + std::string(what) + " HTML report " + path + ": " + std::strerror(error);
}

// The template of a temporary name in the directory of `path`.
std::string TemporaryTemplate(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + name + ".XXXXXX";
}

// The temporary file being written, for the signal handler: a signal that
// ends the run while the page is written removes it, so an interrupted run
// leaves neither half a page nor a stray file.
char pendingName[4096];
volatile std::sig_atomic_t pending = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemovePendingAndEnd(int signal) {
  if (pending) unlink(pendingName);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

// While it lives, the ending signals remove the temporary file `name` before
// they end the process; the handlers before are restored after.
class RemoveOnSignal {
 public:
  explicit RemoveOnSignal(const std::string& name) {
    if (name.size() >= sizeof pendingName) return;  // mkstemp would not get here
    name.copy(pendingName, name.size());
    pendingName[name.size()] = '\0';
    struct sigaction action {};
    action.sa_handler = RemovePendingAndEnd;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &action, &before_[i]);
    }
    pending = 1;
  }
  ~RemoveOnSignal() {
    pending = 0;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &before_[i], nullptr);
    }
  }
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

 private:
  struct sigaction before_[std::size(kEndingSignals)]{};
};

// Holds the ending signals back while it lives, so that a temporary file
// and the handler that removes it come into being together.
class HoldEndingSignals {
 public:
  HoldEndingSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kEndingSignals) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~HoldEndingSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  HoldEndingSignals(const HoldEndingSignals&) = delete;
  HoldEndingSignals& operator=(const HoldEndingSignals&) = delete;

 private:
  sigset_t before_;
};

// A temporary file that removes itself unless it was renamed.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& path) : name_(TemporaryTemplate(path)) {
    std::vector<char> buffer(name_.begin(), name_.end());
    buffer.push_back('\0');
    fd_ = mkstemp(buffer.data());
    name_ = buffer.data();
    if (fd_ < 0) throw RunError(Failure(path, "create", errno));
  }
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!renamed_) unlink(name_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // Gives the page the permissions a new file would get, closes it and moves
  // it to `path`.
  void RenameTo(const std::string& path) {
    mode_t mask = umask(0);
    umask(mask);
    int failure = 0;
    if (fchmod(fd_, 0666 & ~mask) != 0 || fsync(fd_) != 0) failure = errno;
    if (close(fd_) != 0 && failure == 0) failure = errno;
    fd_ = -1;
    if (failure != 0) throw RunError(Failure(path, "write", failure));
    if (rename(name_.c_str(), path.c_str()) != 0) throw RunError(Failure(path, "write", errno));
    renamed_ = true;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool renamed_ = false;
};

}  // namespace

HtmlReport::HtmlReport(std::string path) : path_(std::move(path)) {
  struct stat info;
  if (stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    throw RunError(Failure(path_, "write", EISDIR));
  }
  HoldEndingSignals hold;      // an interrupt now leaves no probe behind
  TemporaryFile probe(path_);  // removed again at once
}

void HtmlReport::Finish(const SectorDatabase& db, const RunHeader& header,
                        const PageLimits& limits) {
  CollectedReport report = collector_.Take();
  std::optional<TemporaryFile> file;
  std::optional<RemoveOnSignal> guard;
  {
    HoldEndingSignals hold;
    file.emplace(path_);
    guard.emplace(file->name());
  }
  std::unique_ptr<ByteSink> sink = MakeFdSink(file->fd(), path_);
  WriteHtmlPage(*sink, db, header, report, limits);
  file->RenameTo(path_);
}

}  // namespace quoralt

#include "report/html_report.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#endif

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

#ifdef _WIN32
constexpr const char* kSeparators = "/\\:";
#else
constexpr const char* kSeparators = "/";
#endif

// The template of a temporary name in the directory of `path`.
std::string TemporaryTemplate(const std::string& path) {
  std::size_t slash = path.find_last_of(kSeparators);
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + name + ".XXXXXX";
}

#ifdef _WIN32
// Windows: Ctrl-C, Ctrl-Break and a closed console window come to console
// control handlers, in a thread of their own, the last one added first.
// While a temporary page is written, one of them removes it and passes the
// event on to the handler that ends the process. A page is created so
// that it can be removed while it is open (it goes when its handle closes).

char pendingName[4096];
bool pending = false;
std::mutex holdLock;  // held while a temporary file and its remover come into being

BOOL WINAPI RemovePendingAndEnd(DWORD) {
  std::lock_guard<std::mutex> lock(holdLock);
  if (pending) DeleteFileA(pendingName);
  return FALSE;  // on to the next handler, which ends the process
}

// While it lives, the console events remove the temporary file `name`
// before they end the process.
class RemoveOnSignal {
 public:
  explicit RemoveOnSignal(const std::string& name) {
    if (name.size() >= sizeof pendingName) return;
    name.copy(pendingName, name.size());
    pendingName[name.size()] = '\0';
    pending = true;  // under the HoldEndingSignals that it is made in
    SetConsoleCtrlHandler(RemovePendingAndEnd, TRUE);
  }
  ~RemoveOnSignal() {
    {
      std::lock_guard<std::mutex> lock(holdLock);
      pending = false;
    }
    SetConsoleCtrlHandler(RemovePendingAndEnd, FALSE);
  }
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
};

// Holds the console events back while it lives: their handler waits for it.
class HoldEndingSignals {
 public:
  HoldEndingSignals() {
    holdLock.lock();
    SetConsoleCtrlHandler(RemovePendingAndEnd, TRUE);
  }
  ~HoldEndingSignals() {
    holdLock.unlock();
    SetConsoleCtrlHandler(RemovePendingAndEnd, FALSE);
  }
  HoldEndingSignals(const HoldEndingSignals&) = delete;
  HoldEndingSignals& operator=(const HoldEndingSignals&) = delete;
};

// The errno of the Windows errors that creating and renaming a page meet.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_DIRECTORY:
      return EISDIR;
    default:
      return EIO;
  }
}

// A new file beside `path` under a name of its own, which `name` is set to;
// INVALID_HANDLE_VALUE with errno set when it cannot be made.
HANDLE CreateBeside(const std::string& path, DWORD access, DWORD share, DWORD attributes,
                    std::string& name) {
  static std::atomic<unsigned> counter{0};
  const std::string pattern = TemporaryTemplate(path);
  const std::string stem = pattern.substr(0, pattern.size() - 6);
  unsigned long long seed = GetTickCount64() ^ (GetCurrentProcessId() * 2654435761ULL);
  for (int attempt = 0;; ++attempt) {
    unsigned long long x = seed + 0x9E3779B97F4A7C15ULL * (counter++ + 1);
    std::string suffix;
    for (int i = 0; i < 6; ++i, x /= 36) suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[x % 36];
    name = stem + suffix;
    HANDLE handle =
        CreateFileA(name.c_str(), access, share, nullptr, CREATE_NEW, attributes, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return handle;
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
      errno = ErrnoOf(error);
      return INVALID_HANDLE_VALUE;
    }
  }
}

// A temporary file that removes itself unless it was renamed.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& path) {
    HANDLE handle = CreateBeside(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                 FILE_ATTRIBUTE_NORMAL, name_);
    if (handle == INVALID_HANDLE_VALUE) throw RunError(Failure(path, "create", errno));
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd_ < 0) {
      CloseHandle(handle);
      DeleteFileA(name_.c_str());
      throw RunError(Failure(path, "create", EMFILE));
    }
  }
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!renamed_) DeleteFileA(name_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // Closes the page and moves it to `path`, in place of any file there.
  void RenameTo(const std::string& path) {
    int failure = 0;
    if (_commit(fd_) != 0) failure = errno;
    if (close(fd_) != 0 && failure == 0) failure = errno;
    fd_ = -1;
    if (failure != 0) throw RunError(Failure(path, "write", failure));
    if (!MoveFileExA(name_.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      throw RunError(Failure(path, "write", ErrnoOf(GetLastError())));
    }
    renamed_ = true;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool renamed_ = false;
};

#else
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

#endif  // _WIN32

}  // namespace

int OpenScratchFile(const std::string& path) {
#ifdef _WIN32
  std::string name;
  HANDLE handle = CreateBeside(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, name);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
#else
  std::string name = TemporaryTemplate(path);
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  HoldEndingSignals hold;  // the name is gone before an interrupt can end the run
  const int fd = mkstemp(buffer.data());
  if (fd >= 0) unlink(buffer.data());
  return fd;
#endif
}

HtmlReport::HtmlReport(std::string path, const PageLimits& limits)
    : path_(std::move(path)), limits_(limits) {
  struct stat info;
  if (stat(path_.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    throw RunError(Failure(path_, "write", EISDIR));
  }
  HoldEndingSignals hold;      // an interrupt now leaves no probe behind
  TemporaryFile probe(path_);  // removed again at once
}

SetObserver& HtmlReport::Collector(const SectorDatabase& db, int sectorCount, int center) {
  collector_.emplace(db, sectorCount, center, limits_, path_);
  return *collector_;
}

void HtmlReport::Finish(const SectorDatabase& db, const RunHeader& header) {
  CollectedReport report = collector_ ? collector_->Take() : CollectedReport{};
  std::optional<TemporaryFile> file;
  std::optional<RemoveOnSignal> guard;
  {
    HoldEndingSignals hold;
    file.emplace(path_);
    guard.emplace(file->name());
  }
  std::unique_ptr<ByteSink> sink = MakeFdSink(file->fd(), path_);
  WriteHtmlPage(*sink, db, header, report, limits_);
  file->RenameTo(path_);
}

}  // namespace quoralt

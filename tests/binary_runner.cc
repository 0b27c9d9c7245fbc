#include "binary_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quoralt {
namespace fs = std::filesystem;

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ProgramFor(const std::string& binary) {
  const char* standIn = std::getenv("QUORALT_TEST_BINARY");
  if (standIn == nullptr || *standIn == '\0' || fs::path(binary).filename() != "quoralt") {
    return binary;
  }
  return standIn;
}

bool TestingWindowsBuild() { return std::getenv("QUORALT_TEST_WINDOWS") != nullptr; }

int InterruptedStatus() { return TestingWindowsBuild() ? 0xC000013A & 0xFF : 128 + SIGINT; }

namespace {

// A scratch directory with the run's files and standard input.
fs::path Prepare(const std::map<std::string, std::string>& files, const std::string& input) {
  static std::atomic<int> runs{0};
  fs::path dir = fs::temp_directory_path() /
                 ("quoralt_e2e_" + std::to_string(getpid()) + "_" + std::to_string(runs++));
  fs::create_directories(dir / "work");
  for (const auto& [name, bytes] : files) {
    fs::create_directories((dir / "work" / name).parent_path());
    std::ofstream(dir / "work" / name, std::ios::binary) << bytes;
  }
  std::ofstream(dir / "stdin", std::ios::binary) << input;
  return dir;
}

// Starts `binary` in dir/work with standard output on `outFd`.
pid_t Start(const std::string& binary, const std::vector<std::string>& args, const fs::path& dir,
            int outFd) {
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open((dir / "stdin").c_str(), O_RDONLY);
    int err = open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || outFd < 0 || err < 0 || chdir((dir / "work").c_str()) != 0) _exit(125);
    dup2(in, 0);
    dup2(outFd, 1);
    dup2(err, 2);
    const std::string program = ProgramFor(binary);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(126);
  }
  return pid;
}

int Wait(pid_t pid) {
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

BinaryRun RunOnce(const std::string& binary, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& files, const std::string& input,
                  const std::string& stdoutPath) {
  fs::path dir = Prepare(files, input);
  const fs::path outPath = stdoutPath.empty() ? dir / "stdout" : fs::path(stdoutPath);
  int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_t pid = Start(binary, args, dir, out);
  if (out >= 0) close(out);
  BinaryRun run;
  run.status = Wait(pid);
  if (stdoutPath.empty()) run.out = ReadFileBytes(outPath);
  run.err = ReadFileBytes(dir / "stderr");
  fs::remove_all(dir);
  return run;
}

// Wine itself now and then loses its server on a loaded machine, and the
// program never runs; its client then says so on standard error.
bool WineLostItsServer(const BinaryRun& run) {
  return TestingWindowsBuild() && run.err.find("wine client error") != std::string::npos;
}

}  // namespace

BinaryRun RunBinary(const std::string& binary, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& files, const std::string& input,
                    const std::string& stdoutPath) {
  BinaryRun run = RunOnce(binary, args, files, input, stdoutPath);
  for (int again = 0; again < 2 && WineLostItsServer(run); ++again) {
    run = RunOnce(binary, args, files, input, stdoutPath);
  }
  return run;
}

BinaryRun RunBinaryInterrupted(const std::string& binary, const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& files,
                               const std::string& input, int signal) {
  fs::path dir = Prepare(files, input);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = Start(binary, args, dir, pipeFds[1]);
  close(pipeFds[1]);
  // Wait (up to a minute) until the pipe holds a good deal and has stopped
  // growing for a fifth of a second: the binary is then held inside a write.
  int last = -1;
  int steady = 0;
  for (int i = 0; i < 6000 && steady < 20; ++i) {
    usleep(10000);
    int queued = 0;
    if (ioctl(pipeFds[0], FIONREAD, &queued) != 0) break;
    siginfo_t info = {};
    if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0) break;
    steady = queued >= 32768 && queued == last ? steady + 1 : 0;
    last = queued;
  }
  kill(pid, signal);
  BinaryRun run;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  run.status = Wait(pid);
  run.err = ReadFileBytes(dir / "stderr");
  fs::remove_all(dir);
  return run;
}

}  // namespace quoralt

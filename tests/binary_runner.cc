#include "binary_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quoralt {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

BinaryRun RunBinary(const std::string& binary, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& files, const std::string& input,
                    const std::string& stdoutPath) {
  static std::atomic<int> runs{0};
  fs::path dir = fs::temp_directory_path() /
                 ("quoralt_e2e_" + std::to_string(getpid()) + "_" + std::to_string(runs++));
  fs::create_directories(dir / "work");
  for (const auto& [name, bytes] : files) {
    fs::create_directories((dir / "work" / name).parent_path());
    std::ofstream(dir / "work" / name, std::ios::binary) << bytes;
  }
  std::ofstream(dir / "stdin", std::ios::binary) << input;
  const fs::path outPath = stdoutPath.empty() ? dir / "stdout" : fs::path(stdoutPath);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open((dir / "stdin").c_str(), O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir((dir / "work").c_str()) != 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(126);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  BinaryRun run;
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  if (stdoutPath.empty()) run.out = ReadFileBytes(outPath);
  run.err = ReadFileBytes(dir / "stderr");
  fs::remove_all(dir);
  return run;
}

}  // namespace quoralt

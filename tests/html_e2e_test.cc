// End-to-end cases of --html: the console transcript stays as it is, the
// page appears only when the search ran, and a path that cannot be written
// stops the run before anything is asked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "binary_runner.h"
#include "database/reader_fixture.h"

namespace quoralt {
namespace {

namespace fs = std::filesystem;

struct ScratchDir {
  ScratchDir() {
    char name[] = "/tmp/quoralt-html-e2e-XXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~ScratchDir() { fs::remove_all(path); }
  fs::path path;
};

TEST(HtmlEndToEndTest, TranscriptIsUnchangedAndThePageHoldsTheSets) {
  ScratchDir scratch;
  const std::string page = (scratch.path / "report.html").string();
  const std::map<std::string, std::string> files = {{"map.dat", ExampleFile()}};
  // Whatever the engine and the records' format, the transcript is the
  // same with --html and the page holds the two sets.
  const std::vector<std::vector<std::string>> variants = {
      {"--engine=fast"}, {"--engine=reference"}, {"--minimal"}, {"--format=jsonl"}};
  for (const std::vector<std::string>& variant : variants) {
    std::vector<std::string> args = variant;
    args.push_back("map.dat");
    BinaryRun plain = RunBinary(QUORALT_BINARY, args, files, "1\n0\n1\n");
    args.insert(args.begin(), "--html=" + page);
    BinaryRun html = RunBinary(QUORALT_BINARY, args, files, "1\n0\n1\n");
    const std::string& name = variant[0];
    EXPECT_EQ(html.status, 0) << name;
    EXPECT_EQ(html.out, plain.out) << name;
    EXPECT_EQ(html.err, plain.err) << name;
    const std::string text = ReadFileBytes(page);
    EXPECT_EQ(text.rfind("<!DOCTYPE html>", 0), 0u) << name;
    EXPECT_NE(text.find("<dd id=\"set-count\">2</dd>"), std::string::npos) << name;
    EXPECT_NE(text.find("<tr data-members=\"12\" data-doors=\"12\""), std::string::npos) << name;
    fs::remove(page);
  }
  // A capture of a 10,004-sector universe: five-column fields in the
  // transcript as without --html; the page names the format and size and,
  // above 5,000 sectors, draws the report's overview instead of the universe.
  const std::map<std::string, std::string> capture = {
      {"map.log",
       ": \r\n    1 10001\r\n10001     1     7 10002 10003\r\n    7 10001\r\n10002 10001\r\n"
       "10003 10004\r\n10004 10003\r\n\r\n"}};
  BinaryRun plain = RunBinary(QUORALT_BINARY, {"map.log"}, capture, "1\n0\n1\n");
  BinaryRun large = RunBinary(QUORALT_BINARY, {"--html=" + page, "map.log"}, capture, "1\n0\n1\n");
  EXPECT_EQ(large.status, 0);
  EXPECT_EQ(large.out, plain.out);
  EXPECT_NE(large.out.find("Blocking set [ 10003 ] protects 10004 \r\n"), std::string::npos);
  const std::string text = ReadFileBytes(page);
  EXPECT_NE(text.find("<dd id=\"map-format\">cim</dd>"), std::string::npos);
  EXPECT_NE(text.find("<dd id=\"universe-size\">10004 sectors</dd>"), std::string::npos);
  EXPECT_EQ(text.find("<section id=\"overview\">"), std::string::npos);
  EXPECT_NE(text.find("<section id=\"report-overview\">"), std::string::npos);
  EXPECT_NE(text.find("<g id=\"ov&#45;10003\" class=\"node door\">"), std::string::npos);
  EXPECT_NE(text.find("<g id=\"r2&#45;10003\" class=\"node door\">"), std::string::npos);
  fs::remove(page);

  // No search, no page: the run ends at the size question.
  BinaryRun silly = RunBinary(QUORALT_BINARY, {"--html", page, "map.dat"}, files, "1\n0\n0\n");
  EXPECT_EQ(silly.status, 0);
  EXPECT_FALSE(fs::exists(page));
  EXPECT_TRUE(fs::is_empty(scratch.path));
}

TEST(HtmlEndToEndTest, UnwritablePathIsOneLineAndStatusOneBeforeAnyQuestion) {
  ScratchDir scratch;
  const std::string missing = (scratch.path / "no-such-dir" / "report.html").string();
  const std::string directory = scratch.path.string();
  const std::pair<std::string, std::string> cases[] = {
      {missing, "quoralt: cannot create HTML report " + missing + ": No such file or directory\n"},
      {directory, "quoralt: cannot write HTML report " + directory + ": Is a directory\n"},
  };
  for (const auto& [path, err] : cases) {
    BinaryRun run = RunBinary(QUORALT_BINARY, {"--html=" + path, "map.dat"},
                              {{"map.dat", ExampleFile()}}, "1\n0\n1\n");
    EXPECT_EQ(run.status, 1) << path;
    EXPECT_EQ(run.out, "") << path;
    EXPECT_EQ(run.err, err);
  }
  EXPECT_TRUE(fs::is_empty(scratch.path));
  BinaryRun empty = RunBinary(QUORALT_BINARY, {"--html="}, {}, "");
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.err, "quoralt: --html needs a file name (see quoralt --help)\n");
}

// Starts quoralt on the sample with `args`, standard input from `answers`
// and output to /dev/null, interrupts it after `delay` and returns its
// wait status. Under Wine the delay counts from the program's first output
// (its signal guard is then in place): an interrupt while Wine itself still
// starts up ends Wine, not quoralt.exe.
int RunAndInterrupt(const std::vector<std::string>& args, const fs::path& answers,
                    std::chrono::milliseconds delay) {
  const bool windows = TestingWindowsBuild();
  const fs::path output = answers.parent_path() / "output";
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(answers.c_str(), O_RDONLY);
    const int out = windows ? open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                            : open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(125);
    const std::string program = ProgramFor(QUORALT_BINARY);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(126);
  }
  if (windows) {
    for (int i = 0; i < 2000; ++i) {
      std::error_code error;
      const std::uintmax_t size = fs::file_size(output, error);
      if (!error && size > 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::this_thread::sleep_for(delay);
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  fs::remove(output);
  return status;
}

TEST(HtmlEndToEndTest, InterruptedRunLeavesNoHalfPageAndNoOtherFile) {
  ScratchDir scratch;
  const fs::path answers = scratch.path / "answers";
  std::ofstream(answers) << "1\n25\n2\n";
  const fs::path page = scratch.path / "out" / "report.html";
  fs::create_directory(page.parent_path());
  // Interrupted at different moments of the search or of the page's
  // writing: the directory then holds nothing or the whole page, never a
  // part of one or a temporary file.
  for (int delay : {0, 20, 60, 120, 200, 350}) {
    const int status = RunAndInterrupt({"--html=" + page.string(), QUORALT_SAMPLE}, answers,
                                       std::chrono::milliseconds(delay));
    // A run ended by the signal may still have renamed its page just before.
    // Under Wine a Ctrl-C that comes while the process is still starting,
    // before the program's console handler is in place, ends it with
    // Wine's own status, so on the Windows build any failing status counts
    // as an interruption: the files left must still be nothing or the page.
    const bool interrupted =
        WIFSIGNALED(status) ||
        (WIFEXITED(status) && TestingWindowsBuild() && WEXITSTATUS(status) != 0);
    // quoralt.exe removes its temporary page as Windows does an open file:
    // when the file's last handle closes, which Wine does a moment after
    // the process has ended.
    std::vector<std::string> left;
    for (int wait = 0; wait < (TestingWindowsBuild() && interrupted ? 200 : 1); ++wait) {
      if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      left.clear();
      for (const auto& entry : fs::directory_iterator(page.parent_path())) {
        left.push_back(entry.path().filename().string());
      }
      if (left.empty() || left == std::vector<std::string>{"report.html"}) break;
    }
    if (!interrupted || !left.empty()) {
      EXPECT_EQ(left, std::vector<std::string>{"report.html"})
          << "after " << delay << " ms, wait status " << status;
      const std::string text = ReadFileBytes(page.string());
      EXPECT_TRUE(text.size() >= 8 && text.substr(text.size() - 8) == "</html>\n")
          << "after " << delay << " ms: a page of " << text.size() << " bytes";
    }
    fs::remove_all(page.parent_path());
    fs::create_directory(page.parent_path());
  }
}

}  // namespace
}  // namespace quoralt

// Entry point: the command line read, standard streams set up (standard
// output under the signal guard, so that SIGINT and SIGTERM leave whole
// lines), the dialogue run, failures reported and, with --receipt, the
// receipt written last.
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/driver.h"
#include "app/options.h"
#include "app/progress.h"
#include "app/receipt.h"
#include "textio/pipe_size.h"
#include "textio/run_error.h"
#include "textio/signal_guard.h"

namespace {

using namespace quoralt;

// Passes bytes on to standard output, first removing a progress line that
// shares the terminal with it.
class ConsoleSink : public ByteSink {
 public:
  ConsoleSink(std::unique_ptr<ByteSink> inner, ProgressLine* progress)
      : inner_(std::move(inner)), progress_(progress) {}
  void Write(const char* data, std::size_t size) override {
    if (progress_) progress_->Clear();
    inner_->Write(data, size);
  }

 private:
  std::unique_ptr<ByteSink> inner_;
  ProgressLine* progress_;
};

// Writes --help or --version to standard output; the exit status.
int WriteHelpOrVersion(const Options& options) {
  const std::string text =
      options.help ? HelpText() : std::string("quoralt ") + kVersionText + "\n";
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) != 0 || !written) {
    std::perror("quoralt: cannot write standard output");
    return 1;
  }
  return 0;
}

// Writes the receipt of a run whose report is whole, standard output's
// bytes being tallied by `tally`; the exit status.
int WriteRunReceipt(const Options& options, const FinishedSearch& search, const TallySink& tally) {
  try {
    ReceiptFacts facts;
    facts.version = kVersionText;
    facts.shardIndex = options.shardIndex;
    facts.shardCount = options.shardCount;
    facts.mapFile = search.mapFile;
    const Cksum map = CksumOfFile(search.mapFile);
    facts.mapBytes = map.bytes();
    facts.mapCksum = map.Value();
    facts.mapFormat = MapFormatName(search.mapFormat);
    facts.sectors = search.sectors;
    facts.center = search.center;
    facts.minimum = search.minimum;
    facts.k = search.k;
    facts.maximum = options.maximum;
    facts.exploredOnly = options.exploredOnly;
    facts.minimal = options.minimal;
    facts.format = std::string(options.format->name);
    facts.detail = options.detail;
    facts.lines = tally.lines();
    facts.bytes = tally.sum().bytes();
    facts.cksum = tally.sum().Value();
    SyncStandardOutput();
    WriteReceipt(options.receiptFile, ReceiptText(facts));
    return kExitSuccess;
  } catch (const RunError& error) {
    std::fprintf(stderr, "quoralt: %s\n", EscapeControls(error.what()).c_str());
    return kExitFailure;
  }
}

int Run(int argc, char** argv) {
  const Options options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.error.empty()) {
    std::fprintf(stderr, "quoralt: %s (see quoralt --help)\n", options.error.c_str());
    return kExitUsage;
  }
  if (options.help || options.version) return WriteHelpOrVersion(options);
  // The run as the command line asked it; the streams, the progress line and
  // the HTML report are set up around it below.
  RunSettings settings;
  settings.options = options;
  FinishedSearch finished;
  settings.finished = &finished;

  // A receipt of an earlier run goes first: this run leaves one only if its
  // report is whole.
  if (!options.receiptFile.empty()) {
    try {
      RemoveReceipt(options.receiptFile);
    } catch (const RunError& error) {
      std::fprintf(stderr, "quoralt: %s\n", EscapeControls(error.what()).c_str());
      return kExitFailure;
    }
  }

  // The report's path is checked before anything is asked.
  std::unique_ptr<HtmlReport> html;
  if (!options.htmlFile.empty()) {
    try {
      html = std::make_unique<HtmlReport>(options.htmlFile);
    } catch (const RunError& error) {
      std::fprintf(stderr, "quoralt: %s\n", error.what());
      return kExitFailure;
    }
    settings.html = html.get();
  }

  // With jsonl or csv, standard output carries the records alone and the
  // dialogue goes to standard error. The progress line shows on standard
  // error when that is a terminal.
  const bool recordsApart = options.format->recordsApart;
  const bool stdoutIsTerminal = isatty(STDOUT_FILENO) == 1;
  const bool stderrIsTerminal = isatty(STDERR_FILENO) == 1;
  settings.regionsWidth = RegionsWidth(stdoutIsTerminal);
  // A report to a pipe moves a chunk per turn of writer and reader.
  if (!stdoutIsTerminal) WidenPipe(STDOUT_FILENO);
  const bool dialogueIsTerminal = recordsApart ? stderrIsTerminal : stdoutIsTerminal;
  std::unique_ptr<ProgressLine> progress;
  TextOutput* screen = nullptr;  // the dialogue, once set up; read by the progress line
  if (stderrIsTerminal) {
    auto lineOpen = [&screen, dialogueIsTerminal] {
      return dialogueIsTerminal && screen != nullptr && !screen->atLineStart();
    };
    progress = std::make_unique<ProgressLine>(STDERR_FILENO, lineOpen);
    settings.progress = [&progress](const SearchProgress& p) { progress->Update(p); };
  }

  // An output on the progress line's terminal removes the line before writing.
  // Standard output, where the report goes, is written under the signal guard.
  // With --receipt, standard output's bytes are tallied on their way out.
  TallySink* tally = nullptr;
  auto terminalSink = [&progress, &tally, &options](int fd, const char* name, bool isTerminal) {
    std::unique_ptr<ByteSink> sink = MakeFdSink(fd, name, fd == STDOUT_FILENO);
    if (fd == STDOUT_FILENO && !options.receiptFile.empty()) {
      auto tallied = std::make_unique<TallySink>(std::move(sink));
      tally = tallied.get();
      sink = std::move(tallied);
    }
    return std::make_unique<ConsoleSink>(std::move(sink), isTerminal ? progress.get() : nullptr);
  };
  TextInput console(MakeFdSource(STDIN_FILENO, false, "standard input"), LineEnds::kAny,
                    "standard input");
  InstallSignalGuard();
  std::unique_ptr<TextOutput> records;
  if (recordsApart) {
    records = std::make_unique<TextOutput>(
        terminalSink(STDOUT_FILENO, "standard output", stdoutIsTerminal), stdoutIsTerminal);
    settings.records = records.get();
  }
  TextOutput out(recordsApart ? terminalSink(STDERR_FILENO, "standard error", true)
                              : terminalSink(STDOUT_FILENO, "standard output", stdoutIsTerminal),
                 dialogueIsTerminal);
  screen = &out;
  const int status = RunReported(settings, console, out, [&progress] {
    if (progress) progress->Clear();
  });
  if (status != kExitSuccess || tally == nullptr || !finished.finished) return status;
  return WriteRunReceipt(options, finished, *tally);
}

// Keeps the C library's allocator from holding freed memory. By default
// glibc raises its threshold for mapping a block on its own to the largest
// block freed so far, so that after the first report chunk is freed every
// block up to a chunk's size comes from the threads' heaps, where freed
// space stays resident. The run's storage moves between threads and changes
// as a search goes on (trees, then separators), and this held up to a fifth
// of its peak memory; a fixed threshold hands large blocks back when freed.
// It lies above a report chunk's storage (1 MiB and an eighth), which is
// taken and given back for each task: mapped afresh each time, its pages
// cost the kernel more than the report's lines at 3 GB/s.
void KeepMemoryReturned() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  KeepMemoryReturned();
  PrepareConsole();
  const int status = Run(argc, argv);
  KeepConsoleOpen();
  return status;
}

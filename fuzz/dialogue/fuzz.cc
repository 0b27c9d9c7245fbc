// The console dialogue on any answers, over a few small files: a database,
// a file that is not one and a database with a bad value.
//
// Byte 0 chooses whether the database's name comes from the command line
// (odd) or is asked for (even); the rest is standard input. An input that
// holds a "/" is skipped: names typed here must stay inside the scratch
// directory, which holds only these files. The search itself is the
// engines target's: here it runs for k = 1 only, after the question's
// answers have been checked against what the dialogue must hand over.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "analysis/engine/search_runner.h"
#include "analysis/graph/reachability.h"
#include "analysis/trees/tree_engine.h"
#include "app/driver.h"
#include "database/reader_fixture.h"
#include "fuzz_support.h"
#include "textio/run_error.h"

using namespace quoralt;

namespace {

const std::string kExample = ExampleFile();

// A plan of no tasks: the search writes nothing.
class NoTasks : public SearchPlan {
 public:
  std::size_t TaskCount() const override { return 0; }
  std::uint64_t SetsOf(std::size_t) const override { return 0; }
  std::unique_ptr<TaskWorker> MakeWorker() const override { return nullptr; }
};

// Checks what the dialogue hands to the search (whenever some set can
// pass), then searches for k = 1.
class CheckedEngine : public BlockingSetEngine {
 public:
  std::unique_ptr<SearchPlan> Plan(const SearchSetup& setup) const override {
    if (setup.k < 1 || setup.k > MaxCutVertices) Finding("k handed to the search out of range");
    if (setup.center < 1 || setup.center > setup.n) Finding("center out of range");
    auto reached = std::make_unique<SectorSet>();
    std::string ignored;
    TextOutput console(MakeStringSink(ignored), false);
    if (CountReachable(setup.db.sectors, setup.center, *reached, console, setup.n) !=
            setup.baseCount ||
        *reached != setup.baseSet) {
      Finding("base set handed to the search is not what the center reaches");
    }
    if (setup.k == 1) return MakeTreeEngine()->Plan(setup);
    return std::make_unique<NoTasks>();
  }
};

const CheckedEngine checkedEngine;

char scratch[] = "/tmp/quoralt_fuzz_dialogue_XXXXXX";

void RemoveScratch() { std::filesystem::remove_all(scratch); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0) std::abort();
  std::atexit(RemoveScratch);
  std::ofstream("map.dat", std::ios::binary) << kExample;
  std::ofstream("bad.dat", std::ios::binary) << "hello\r\n";
  std::string broken = kExample;
  broken.replace(broken.find("231 1 12"), 8, "231 9 12");
  std::ofstream("broken.dat", std::ios::binary) << broken;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || std::memchr(data, '/', size) != nullptr) return 0;
  RunSettings settings;
  if (data[0] & 1) settings.options.dataFileName = "map";
  settings.searchEngine = &checkedEngine;
  settings.options.threads = 1;
  std::string transcript;
  TextInput console(
      MakeStringSource(std::string(reinterpret_cast<const char*>(data) + 1, size - 1)),
      LineEnds::kAny, "standard input");
  TextOutput out(MakeStringSink(transcript), false);
  try {
    RunDialogue(settings, console, out);
  } catch (const RunError& error) {
    WriteFailure(out, error.what());
  }
  return 0;
}

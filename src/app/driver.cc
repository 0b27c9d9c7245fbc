#include "app/driver.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#include "analysis/graph/reachability.h"
#include "analysis/minimal_search.h"
#include "analysis/output/region_details.h"
#include "app/report_formats.h"
#include "database/open_database.h"
#include "database/sector_database.h"
#include "textio/run_error.h"

namespace quoralt {
namespace {

// The k question reads a number of 0 to 1000 whatever the universe, and
// answers every k above MaxCutVertices with "sorry" rather than a failure.
constexpr int kLargestKAnswer = 1000;

void Prompt(TextOutput& out, std::string_view text) {
  out.WriteText(text);
  out.Flush();
}

// Reads one integer token, discards the rest of its line and checks it
// against the field's declared range; failures name the question. The end
// of the input before a token is a failure too: no answer is no number.
int Answer(TextInput& console, const char* question, int lo, int hi) {
  console.SetPlace(std::string(question) + " question");
  if (console.SkipBlanksToEnd())
    throw RunError(console.Where() + ": no answer before the end of input");
  int value = console.ReadIntegerIn(lo, hi, "answer");
  console.SkipLine();
  return value;
}

// The same for an answer given in advance, read as if typed as one line.
int Answer(TextInput& console, const std::optional<std::string>& given, const char* question,
           int lo, int hi) {
  if (!given) return Answer(console, question, lo, hi);
  auto typed =
      std::make_unique<TextInput>(MakeStringSource(*given + "\n"), LineEnds::kAny, "command line");
  return Answer(*typed, question, lo, hi);
}

}  // namespace

int RunDialogue(const RunSettings& settings, TextInput& console, TextOutput& out) {
  out.WriteText("Quoralt : ");
  out.WriteLine(kVersionText);
  out.WriteLine("Finds the sets of sectors that, closed off, cut sectors off from a center.");
  out.WriteLine("Reads several map formats; writes a file only when an option asks for one.");
  out.WriteLineEnd();

  // The run state, zero-filled once and kept for the whole run.
  auto db = std::make_unique<SectorDatabase>();
  auto baseSet = std::make_unique<SectorSet>();
  InitDatabase(*db);
  OpenedMap opened;  // stays empty for an empty universe
  if (OpenDatabase(*db, settings.options.dataFileName, console, out, settings.options.map,
                   &opened) == OpenResult::kNotADatabase) {
    out.Flush();
    return 0;
  }
  const int sectorCount = db->sectorCount;
  ClearBlocked(*db, sectorCount);

  Prompt(out, "Where should the \"center\" be located?  (usually 1 or stardock) ");
  int center = Answer(console, settings.options.centerAnswer, "center", 0, sectorCount);
  if (center < 1) ThrowOutside("center question", "sector", center, 1, sectorCount);
  int baseCount = CountReachable(db->sectors, center, *baseSet, out, sectorCount);

  Prompt(out, "What is the minimum number \"protected\" to be interesting? ");
  int minimum = Answer(console, settings.options.minimumAnswer, "minimum", -32768, 32767);
  if (settings.options.maximum && *settings.options.maximum <= minimum) {
    throw RunError("minimum question: answer " + std::to_string(minimum) +
                   " is not below --maximum=" + std::to_string(*settings.options.maximum));
  }

  Prompt(out, "How many cut vertices? [max ");
  out.WriteInteger(MaxCutVertices);
  Prompt(out, "] ");
  int k = Answer(console, settings.options.kAnswer, "k", 0, kLargestKAnswer);

  if (k <= 0) {
    out.WriteLine("don't be silly.");
  } else if (k > MaxCutVertices) {
    out.WriteText("sorry, max of ");
    out.WriteInteger(MaxCutVertices);
    out.WriteLineEnd();
  } else {
    SearchQuery query;
    query.sectorCount = sectorCount;
    query.center = center;
    query.minimum = minimum;
    query.k = k;
    query.progress = settings.progress;
    query.shardIndex = settings.options.shardIndex;
    query.shardCount = settings.options.shardCount;
    query.threads = settings.options.threads;
    if (settings.options.maximum) query.maximum = *settings.options.maximum;
    query.exploredOnly = settings.options.exploredOnly;
    TextOutput& records = settings.records ? *settings.records : out;
    const RegionDetailer detailer(*db, query.sectorCount, center);
    const std::unique_ptr<ReportFormat> format = settings.options.format->make(
        {detailer, query.sectorCount, settings.options.detail, settings.regionsWidth});
    query.format = format.get();
    if (settings.html) {
      query.observers.push_back(&settings.html->Collector(*db, query.sectorCount, center));
    }
    // The list closes a whole report: a shard's would land amid the joined parts.
    std::optional<ExploreNextList> exploreNext;
    if (settings.options.format->exploreNext && query.shardCount == 1) {
      exploreNext.emplace(detailer, query.sectorCount, settings.regionsWidth);
      query.observers.push_back(&*exploreNext);
    }
    // Shard 1 alone carries the header, so that the shards concatenate.
    if (settings.options.format->header != nullptr && query.shardIndex == 1) {
      records.WriteLines(settings.options.format->header());
    }
    if (settings.options.minimal) {
      SearchMinimalSets(settings.options.engine, *db, query, *baseSet, baseCount, records);
    } else {
      const std::unique_ptr<BlockingSetEngine> engine = MakeEngine(settings.options.engine);
      const BlockingSetEngine& search = settings.searchEngine ? *settings.searchEngine : *engine;
      search.Search(*db, query, *baseSet, baseCount, records);
    }
    if (exploreNext) records.WriteLines(exploreNext->Text());
    records.Flush();
    if (settings.html) {
      const bool loaded = opened.format != MapFormat::kAuto;
      RunHeader header{opened.fileName,
                       loaded ? std::string(MapFormatName(opened.format)) : "none",
                       sectorCount,
                       center,
                       minimum,
                       settings.options.maximum,
                       k};
      settings.html->Finish(*db, header);
    }
    if (settings.finished) {
      *settings.finished = {true, opened.fileName, opened.format, sectorCount, center, minimum, k};
    }
  }
  out.Flush();
  return 0;
}

int RunReported(const RunSettings& settings, TextInput& console, TextOutput& out,
                const std::function<void()>& beforeEnd) {
  try {
    const int status = RunDialogue(settings, console, out);
    beforeEnd();
    return status;
  } catch (const RunError& error) {
    beforeEnd();
    try {
      WriteFailure(out, error.what());
    } catch (const RunError&) {
      // Standard output itself failed; say so where it can still be read.
      std::fprintf(stderr, "quoralt: %s\n", EscapeControls(error.what()).c_str());
    }
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    beforeEnd();
    std::fprintf(stderr, "quoralt: out of memory\n");
    return kExitFailure;
  } catch (const std::exception& error) {
    beforeEnd();
    std::fprintf(stderr, "quoralt: internal error: %s\n", EscapeControls(error.what()).c_str());
    return kExitInternalError;
  }
}

void WriteFailure(TextOutput& out, const std::string& message) {
  if (!out.atLineStart()) out.WriteLineEnd();
  out.WriteText("quoralt: ");
  out.WriteText(EscapeControls(message));
  out.WriteLineEnd();
  out.Flush();
}

}  // namespace quoralt

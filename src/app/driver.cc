#include "app/driver.h"

#include <memory>

#include "analysis/reachability.h"
#include "analysis/report_format.h"
#include "database/open_database.h"
#include "database/sector_database.h"
#include "textio/run_error.h"

namespace quoralt {
namespace {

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

}  // namespace

int RunDialogue(const RunSettings& settings, TextInput& console, TextOutput& out) {
  out.WriteText("Quoralt : ");
  out.WriteLine(kVersionText);
  out.WriteLine("Finds the sets of sectors that, closed off together, cut sectors off");
  out.WriteLine("from a center. Reads a sector database file; writes nothing to disk.");
  out.WriteLineEnd();

  // The run state, zero-filled once and kept for the whole run.
  auto db = std::make_unique<SectorDatabase>();
  auto baseSet = std::make_unique<SectorSet>();
  InitDatabase(*db);
  if (OpenDatabase(*db, settings.dataFileName, console, out, settings.map) ==
      OpenResult::kNotADatabase) {
    out.Flush();
    return 0;
  }
  const int sectorCount = db->sectorCount;
  ClearBlocked(*db, sectorCount);

  Prompt(out, "Where should the \"center\" be located?  (usually 1 or stardock) ");
  int center = Answer(console, "center", 0, sectorCount);
  if (center < 1) ThrowOutside("center question", "sector", center, 1, sectorCount);
  int baseCount = CountReachable(db->sectors, center, *baseSet, out, sectorCount);

  Prompt(out, "What is the minimum number \"protected\" to be interesting? ");
  int minimum = Answer(console, "minimum", -32768, 32767);

  Prompt(out, "How many cut vertices? [max ");
  out.WriteInteger(MaxCutVertices);
  Prompt(out, "] ");
  int k = Answer(console, "k", 0, MaxSector);

  if (k <= 0) {
    out.WriteLine("don't be silly.");
  } else if (k > MaxCutVertices) {
    out.WriteText("sorry, max of ");
    out.WriteInteger(MaxCutVertices);
    out.WriteLineEnd();
  } else {
    std::unique_ptr<BlockingSetEngine> engine =
        settings.makeEngine ? settings.makeEngine() : MakeReferenceEngine();
    // Every number of a report line takes the columns of the universe's
    // largest, so that the lines of one run line up.
    const TextReportFormat format(sectorCount, SectorFieldWidth(sectorCount));
    SearchQuery query;
    query.sectorCount = sectorCount;
    query.format = &format;
    query.center = center;
    query.minimum = minimum;
    query.k = k;
    query.progress = settings.progress;
    engine->Search(*db, query, *baseSet, baseCount, out);
  }
  out.Flush();
  return 0;
}

void WriteFailure(TextOutput& out, const std::string& message) {
  if (!out.atLineStart()) out.WriteLineEnd();
  out.WriteText("quoralt: ");
  out.WriteText(EscapeControls(message));
  out.WriteLineEnd();
  out.Flush();
}

}  // namespace quoralt

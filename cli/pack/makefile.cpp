// The packer makefile interpreter: statements, the frame around every block, SET, MESSAGE, MAKE
// and the refused WAX and SHEET statements.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "cli/pack/packer.h"
#include "cli/progress.h"
#include "cli/rebuild.h"
#include "cli/sprite_pack/sprpack.h"

namespace gfxkit {

namespace {

struct BlockKeyword {
  std::string_view keyword;
  BlockHandler handler;
};

constexpr BlockKeyword kBlocks[] = {
    {"SIMPLE", runSimpleBlock}, {"FRAME", runFrameBlock}, {"ANIMATED", runAnimatedBlock},
    {"SWITCH", runSwitchBlock}, {"DELT", runDeltBlock},   {"ANIM", runAnimBlock},
    {"FILM", runFilmBlock},     {"LFD", runLfdBlock},     {"GOB", runGobBlock},
    {"CMP", runCmpBlock},       {"FNT", runFntBlock},     {"FONT", runFontBlock},
};

// Each block leaves behind either its complete output or nothing, and never an open file or a
// pending I/O error that the next block would report.
void runBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args, const std::string& line,
              BlockHandler handler) {
  // Each block is a job: what it read (beyond the makefile) it may not replace itself.
  const size_t runInputs = ctx.jobInputs.size();
  if (ctx.log) ctx.log->beginStep();
  Block block(makefile, args, line);
  ctx.blockLines = {};
  Status status = handler(ctx, block);
  if (ctx.blockLines.readAgain) {
    makefile.unread();
    --ctx.lineNumber;
  }
  // In the default console a block ends in one way only: its member lines, then its empty line.
  // The DOS console's ends at its empty line, whatever stands before it.
  if (!ctx.dos() && !ctx.blockLines.ended) {
    if (status != kOk)
      skipBlock(ctx, makefile);
    else if (!expectBlockEnd(ctx, makefile, ctx.blockLines.read))
      status = kFail;
    ctx.blockLines.ended = true;
  }
  if (block.outputCreated) {
    if (status == kOk)
      (void)closeOutput(ctx, block.output);
    else
      deleteOutput(ctx, block.output);
  }
  if (ctx.log && status != kOk) ctx.log->dropOutputs();
  ctx.jobInputs.resize(runInputs);
  if (!ctx.blockLines.ended) skipBlock(ctx, makefile);
  if (ctx.log) ctx.log->endStep();
}

// MAKE makefile: runs another makefile, a packer makefile or a sprite makefile (one whose first
// statement is WAX), as a run of its own: its names are its folder's, its SET statements and line
// numbers its own. The statement's makefile goes on after it.
void runMakeStatement(PackerContext& ctx, const ArgList& args) {
  static constexpr unsigned kDeepest = 16;
  const std::string& name = args.files[1];
  if (name.empty()) {
    reportSyntax(ctx, "MAKE needs a makefile");
    return;
  }
  if (ctx.makeDepth >= kDeepest) {
    ctx.console.text(Severity::Error,
                     "Error: Makefiles run each other more than " + std::to_string(kDeepest) + " deep");
    reportLine(ctx);
    return;
  }
  ctx.console.flush();
  ScriptReader peek;
  size_t errors = 0;
  if (!peek.open(ctx, name)) {
    ctx.console.text(Severity::Error, "Can't open makefile " + shownName(ctx, name));
    reportLine(ctx);
    return;
  }
  if (isSpriteMakefile(peek)) {
    SpritePackerContext inner(ctx.console.output(), ctx.workDir);
    startInside(ctx, inner);
    if (openMakefile(inner, inner.makefile, name)) runSpriteMakefile(inner);
    inner.console.finish();
    errors = inner.console.errorLines();
  } else {
    PackerContext inner(ctx.console.output(), ctx.workDir);
    startInside(ctx, inner);
    inner.conversion = ctx.conversion;
    inner.inputFormat = ctx.inputFormat;
    inner.randomSeed = ctx.randomSeed;
    inner.makeDepth = ctx.makeDepth + 1;
    runPackerMakefile(inner, name);
    inner.console.finish();
    ctx.randomSeed = inner.randomSeed;
    errors = inner.console.errorLines();
  }
  ctx.console.countErrorLines(errors);
}

// MAKE statements that stand together run at once (-j), each with a console of its own whose
// lines are shown in the order of the statements. A makefile that reads or replaces what an
// earlier one of them wrote runs again after it, so that it sees what a run of one at a time
// sees.
// The files jobs read and wrote, by their paths' text (a set of paths compares them part by part).
using PathSet = std::unordered_set<std::string>;

struct MakeItem {
  ArgList args;
  std::vector<std::string> lineNames;
  uint16_t lineNumber = 0;
};

struct MakeOutcome {
  std::unique_ptr<ConsoleRecording> console;
  size_t errors = 0;
  uint32_t seed = 0;
  RunLog log;
  std::vector<PendingRecord> records;
};

// The settings of a run that its jobs take: the jobs copy them from a context set up before they
// start, never from the run's own, which goes on meanwhile.
void copySettings(const PackerContext& from, PackerContext& to) {
  startInside(from, to);
  to.workDir = from.workDir;
  to.dirs = from.dirs;
  to.typedNames = from.typedNames;
  to.commandTail = from.commandTail;
  to.conversion = from.conversion;
  to.inputFormat = from.inputFormat;
  to.randomSeed = from.randomSeed;
  to.makeDepth = from.makeDepth;
}

// A job's context: the settings of from, a console that keeps its lines, notes of its own.
void startJob(const PackerContext& from, PackerContext& job, ConsoleRecording& console, RunLog& log,
              std::vector<PendingRecord>* records) {
  copySettings(from, job);
  if (from.console.posix()) job.console.usePosix(console.errors());
  job.jobs = 1;
  // Noted whether or not the run keeps notes: the run tells by them which job read what an
  // earlier one wrote.
  job.log = &log;
  job.pendingRecords = records;
}

MakeOutcome runMakeItem(const PackerContext& from, const MakeItem& item, uint32_t seed) {
  MakeOutcome outcome;
  outcome.console = std::make_unique<ConsoleRecording>();
  PackerContext job(outcome.console->output(), from.workDir);
  startJob(from, job, *outcome.console, outcome.log, from.buildState ? &outcome.records : nullptr);
  job.lineNames = item.lineNames;
  job.lineNumber = item.lineNumber;
  job.randomSeed = seed;
  runMakeStatement(job, item.args);
  job.console.finish();
  outcome.errors = job.console.errorLines();
  outcome.seed = job.randomSeed;
  return outcome;
}

void runMakeGroup(PackerContext& ctx, ScriptReader& makefile, const ArgList& first) {
  std::vector<MakeItem> items{MakeItem{first, ctx.lineNames, ctx.lineNumber}};
  // The DOS console runs them one after another, as it always did.
  if ((ctx.jobs > 1 || ctx.progress) && !ctx.dos()) {
    // The MAKE statements that follow, over empty and comment lines.
    std::string line;
    ArgList args;
    while (!makefile.atEnd()) {
      const uint16_t before = ctx.lineNumber;
      readScriptLine(ctx, makefile, line, false);
      ctx.dashIsSwitch = false;
      splitArgs(ctx, line, args);
      ctx.dashIsSwitch = true;
      if (args.files[0].empty()) continue;
      if (args.files[0] != "MAKE") {
        makefile.unread();
        ctx.lineNumber = before;
        break;
      }
      items.push_back(MakeItem{args, ctx.lineNames, ctx.lineNumber});
    }
  }
  if (items.size() == 1) {
    runMakeStatement(ctx, first);
    return;
  }
  ctx.console.flush();
  const uint32_t startSeed = ctx.randomSeed;
  PackerContext settings(ctx.console.output(), ctx.workDir);
  copySettings(ctx, settings);
  std::vector<MakeOutcome> outcomes(items.size());
  PathSet written, read;
  ProgressBar bar(ctx.progress, items.size(), "makefiles");
  runInOrder(
      items.size(), ctx.jobs, [&](size_t i) { outcomes[i] = runMakeItem(settings, items[i], startSeed); },
      [&](size_t i) {
        MakeOutcome& o = outcomes[i];
        bool again = o.seed != startSeed && ctx.randomSeed != startSeed;
        bool replacedRead = false;
        for (const RunLog::Step& step : o.log.steps) {
          for (const auto* list : {&step.in, &step.absent})
            for (const auto& p : *list) again = again || written.count(p.native()) != 0;
          if (step.fromState) continue;
          for (const auto& p : step.out) {
            again = again || written.count(p.native()) != 0;
            replacedRead = replacedRead || read.count(p.native()) != 0;
          }
        }
        if (again) {
          // Where it stands in a run of one at a time: after every earlier one, with the random
          // words they left.
          PackerContext now(ctx.console.output(), ctx.workDir);
          copySettings(ctx, now);
          o = runMakeItem(now, items[i], ctx.randomSeed);
        }
        if (ctx.buildState)
          for (PendingRecord& record : o.records) ctx.buildState->apply(std::move(record));
        if (!o.console->empty()) bar.wipe();
        o.console->replay(ctx.console.output(), ctx.console.errors());
        ctx.console.countErrorLines(o.errors);
        if (o.seed != startSeed) ctx.randomSeed = o.seed;
        for (const RunLog::Step& step : o.log.steps) {
          if (step.fromState) continue;
          for (const auto& p : step.in) read.insert(p.native());
          for (const auto& p : step.out) written.insert(p.native());
        }
        if (replacedRead) bar.wipe();
        if (replacedRead)
          ctx.console.warning("Warning: MAKE line " + std::to_string(items[i].lineNumber) +
                              " replaced a file that a MAKE line before it read, at the same time: run "
                              "with -j 1 for the order of the lines");
        if (ctx.log) ctx.log->merge(o.log);
        o.console.reset();
        bar.step(i + 1);
      });
  ctx.lineNames = items.back().lineNames;
}

// Blocks that stand together and each make one file from pictures (no archive of what others
// make, no FILM with its random words) run at once (-j, in the default console). Each runs on a
// copy of the makefile from its statement, with a console of its own and its outputs kept back
// under their temporary names; in the order of the makefile, each is then taken as it is (its
// lines shown, its outputs given their names) when it ended its block where the block ends and
// read nothing an earlier block wrote, and else run again there, as a run of one at a time would
// run it (the blocks after it then run in their turn as well).
bool runsBeside(std::string_view keyword) {
  for (std::string_view k : {"SIMPLE", "FRAME", "ANIMATED", "SWITCH", "DELT", "ANIM", "CMP", "FNT", "FONT"})
    if (keyword == k) return true;
  return false;
}

struct BlockItem {
  ArgList args;
  std::string line;
  BlockHandler handler = nullptr;
  std::vector<std::string> lineNames;
  uint16_t lineNumber = 0;  // the statement's
  size_t start = 0;         // the makefile's position after the statement line
  size_t end = 0;           // and after the block, as skipBlock finds its end
  uint16_t endLine = 0;
  size_t at = 0;          // the statement line's position
  std::string stateName;  // the block's name in the rebuild's state; empty: none
  bool upToDate = false;  // its last run read and wrote what is there now
};

// A block is a run of the rebuild of its own, in the default console (see build_state.h): one
// whose lines, folders and files are as they were at its last run is left out, and the run goes
// on after it. Its name in the state is the makefile's and a hash of its lines and folders.
std::string blockStateName(const PackerContext& ctx, const ScriptReader& makefile, const BlockItem& item) {
  if (ctx.dos() || !ctx.buildState || !ctx.log || ctx.log->makefile.empty() || !BuildState::available())
    return {};
  std::string what(makefile.text(), item.at, item.end - item.at);
  for (const std::string* s : {&ctx.workDir.native(), &ctx.dirs.inDir, &ctx.dirs.outDir, &ctx.dirs.palDir})
    what += "\n" + *s;
  return BuildState::blockName(ctx.log->makefile, what).native();
}

// Whether the block's last run, under this run's settings and with the random words it left,
// read and wrote what is there now.
bool blockUpToDate(PackerContext& ctx, const BlockItem& item, uint32_t* seed) {
  return !item.stateName.empty() && !ctx.always &&
         ctx.buildState->upToDate(item.stateName, ctx.buildSettings, seed);
}

// The notes of a block left out: those of its last run, nothing of them written now.
RunLog keptLog(const PackerContext& ctx, const BlockItem& item) {
  RunLog log = ctx.buildState->logOf(item.stateName);
  for (RunLog::Step& step : log.steps) {
    step.fromState = true;
    if (&step != &log.steps.front()) step.in.insert(step.in.begin(), ctx.log->makefile);
  }
  return log;
}

// Keeps the block's run for the next (or forgets it when it failed or ended elsewhere).
// Its lines are in its name: the makefile's other lines are not what it depends on, and the
// makefile is left out of what it read.
void noteBlock(PackerContext& ctx, const BlockItem& item, const RunLog& log, uint32_t seedIn, bool kept) {
  if (item.stateName.empty()) return;
  RunLog own = log;
  for (RunLog::Step& step : own.steps) std::erase(step.in, ctx.log->makefile);
  PendingRecord record =
      ctx.buildState->note(item.stateName, ctx.buildSettings, own, seedIn, ctx.randomSeed, kept);
  if (ctx.pendingRecords)
    ctx.pendingRecords->push_back(std::move(record));
  else
    ctx.buildState->apply(std::move(record));
}

struct BlockOutcome {
  std::unique_ptr<ConsoleRecording> console;
  size_t errors = 0;
  RunLog log;
  std::vector<PendingOutput> pending;
  bool endedAsFound = false;
};

// Where the block whose statement line was read last ends: the makefile and the line number
// after it, as skipBlock leaves them.
void findBlockEnd(PackerContext& ctx, const ScriptReader& makefile, BlockItem& item) {
  ScriptReader copy = makefile;
  const uint16_t line = ctx.lineNumber;
  skipBlock(ctx, copy);
  item.end = copy.position();
  item.endLine = ctx.lineNumber;
  ctx.lineNumber = line;
  item.stateName = blockStateName(ctx, makefile, item);
}

// A block run on its own (not beside others), as a run of the rebuild.
void runNotedBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args, const std::string& line,
                   BlockHandler handler, size_t at) {
  BlockItem item{args, line, handler, ctx.lineNames, ctx.lineNumber, makefile.position(), 0,
                 0,    at,   {},      false};
  findBlockEnd(ctx, makefile, item);
  if (item.stateName.empty()) {
    runBlock(ctx, makefile, args, line, handler);
    return;
  }
  if (blockUpToDate(ctx, item, &ctx.randomSeed)) {
    ctx.log->merge(keptLog(ctx, item));
    makefile.seek(item.end);
    ctx.lineNumber = item.endLine;
    return;
  }
  const uint32_t seedIn = ctx.randomSeed;
  const size_t errors = ctx.console.errorLines();
  RunLog* const log = ctx.log;
  RunLog mine;
  mine.makefile = log->makefile;
  ctx.log = &mine;
  runBlock(ctx, makefile, args, line, handler);
  ctx.log = log;
  log->merge(mine);
  noteBlock(ctx, item, mine, seedIn,
            ctx.console.errorLines() == errors && makefile.position() == item.end &&
                ctx.lineNumber == item.endLine);
}

BlockOutcome runBlockItem(const PackerContext& from, const std::filesystem::path& logMakefile,
                          const ScriptReader& makefile, const BlockItem& item) {
  BlockOutcome o;
  o.console = std::make_unique<ConsoleRecording>();
  PackerContext job(o.console->output(), from.workDir);
  startJob(from, job, *o.console, o.log, nullptr);
  o.log.makefile = logMakefile;
  job.deferredOutputs = &o.pending;
  job.lineNames = item.lineNames;
  job.lineNumber = item.lineNumber;
  job.command = item.args;
  ScriptReader reader = makefile;
  reader.seek(item.start);
  runBlock(job, reader, job.command, item.line, item.handler);
  job.console.finish();
  o.errors = job.console.errorLines();
  o.endedAsFound = reader.position() == item.end && job.lineNumber == item.endLine;
  // Its outputs take their names later; what it read is hashed here, beside the other jobs.
  if (!item.stateName.empty() && from.buildState) from.buildState->learnInputs(o.log);
  return o;
}

void runBlockGroup(PackerContext& ctx, ScriptReader& makefile, const std::string& firstLine,
                   BlockHandler firstHandler, size_t at) {
  std::vector<BlockItem> items(1);
  items[0] =
      BlockItem{ctx.command, firstLine, firstHandler, ctx.lineNames, ctx.lineNumber, makefile.position(), 0,
                0,           at,        {},           false};
  findBlockEnd(ctx, makefile, items[0]);
  // The blocks that follow, over empty and comment lines.
  ScriptReader ahead = makefile;
  ahead.seek(items[0].end);
  const uint16_t saved = ctx.lineNumber;
  const std::vector<std::string> savedNames = ctx.lineNames;
  ctx.lineNumber = items[0].endLine;
  std::string line;
  ArgList args;
  while (!ahead.atEnd()) {
    const size_t lineAt = ahead.position();
    readScriptLine(ctx, ahead, line, false);
    ctx.dashIsSwitch = false;
    splitArgs(ctx, line, args);
    ctx.dashIsSwitch = true;
    if (args.files[0].empty()) continue;
    if (!runsBeside(args.files[0])) break;
    BlockItem item{args, line,   nullptr, ctx.lineNames, ctx.lineNumber, ahead.position(), 0,
                   0,    lineAt, {},      false};
    for (const BlockKeyword& block : kBlocks)
      if (args.files[0] == block.keyword) item.handler = block.handler;
    findBlockEnd(ctx, ahead, item);
    ahead.seek(item.end);
    ctx.lineNumber = item.endLine;
    items.push_back(std::move(item));
  }
  ctx.lineNumber = saved;
  ctx.lineNames = savedNames;
  if (items.size() == 1) {
    runNotedBlock(ctx, makefile, ctx.command, firstLine, firstHandler, at);
    return;
  }
  for (BlockItem& item : items) item.upToDate = blockUpToDate(ctx, item, nullptr);

  ctx.console.flush();
  PackerContext settings(ctx.console.output(), ctx.workDir);
  copySettings(ctx, settings);
  const ScriptReader text = makefile;
  const std::filesystem::path logMakefile = ctx.log ? ctx.log->makefile : std::filesystem::path();
  std::vector<BlockOutcome> outcomes(items.size());
  PathSet written;
  bool derailed = false;  // a block run again ended elsewhere: the rest run in their turn
  ProgressBar bar(ctx.progress, items.size(), "blocks");
  runInOrder(
      items.size(), ctx.jobs,
      [&](size_t i) {
        if (!items[i].upToDate) outcomes[i] = runBlockItem(settings, logMakefile, text, items[i]);
      },
      [&](size_t i) {
        BlockOutcome& o = outcomes[i];
        const BlockItem& item = items[i];
        if (item.upToDate) {
          o.log = keptLog(ctx, item);
          o.endedAsFound = true;
        }
        bool again = !o.endedAsFound;
        for (const RunLog::Step& step : o.log.steps)
          for (const auto* list : {&step.in, &step.absent})
            for (const auto& p : *list) again = again || written.count(p.native()) != 0;
        if (derailed || again) {
          for (const PendingOutput& out : o.pending) removeNative(out.temp);
          o.pending.clear();
        }
        if (!derailed && again) {
          bar.wipe();
          makefile.seek(item.start);
          ctx.lineNumber = item.lineNumber;
          ctx.lineNames = item.lineNames;
          ctx.command = item.args;
          RunLog* const log = ctx.log;
          RunLog mine;
          mine.makefile = logMakefile;
          ctx.log = &mine;
          const size_t errors = ctx.console.errorLines();
          runBlock(ctx, makefile, ctx.command, item.line, item.handler);
          ctx.log = log;
          if (log) log->merge(mine);
          noteBlock(ctx, item, mine, ctx.randomSeed,
                    ctx.console.errorLines() == errors && makefile.position() == item.end &&
                        ctx.lineNumber == item.endLine);
          for (const RunLog::Step& step : mine.steps)
            for (const auto& p : step.out) written.insert(p.native());
          derailed = makefile.position() != item.end || ctx.lineNumber != item.endLine;
        } else if (!derailed && item.upToDate) {
          if (ctx.log) ctx.log->merge(o.log);
          makefile.seek(item.end);
          ctx.lineNumber = item.endLine;
          ctx.lineNames = item.lineNames;
          ctx.command = item.args;
        } else if (!derailed) {
          if (!o.console->empty()) bar.wipe();
          o.console->replay(ctx.console.output(), ctx.console.errors());
          ctx.console.countErrorLines(o.errors);
          const bool committed = commitPendingOutputs(ctx, o.pending);
          if (ctx.log) ctx.log->merge(o.log);
          noteBlock(ctx, item, o.log, ctx.randomSeed, committed && o.errors == 0);
          for (const RunLog::Step& step : o.log.steps)
            for (const auto& p : step.out) written.insert(p.native());
          makefile.seek(item.end);
          ctx.lineNumber = item.endLine;
          ctx.lineNames = item.lineNames;
          ctx.command = item.args;
        }
        o.console.reset();
        bar.step(i + 1);
      });
}

void runStatements(PackerContext& ctx, ScriptReader& makefile) {
  std::string line;
  ArgList& args = ctx.command;
  while (!makefile.atEnd()) {
    const size_t at = makefile.position();
    // Read as it stands: splitArgs normalises it, and keeps the words as typed besides.
    readScriptLine(ctx, makefile, line, false);
    // Negative numbers on a statement line are arguments, not switches.
    ctx.dashIsSwitch = false;
    splitArgs(ctx, line, args);
    ctx.dashIsSwitch = true;
    const std::string& keyword = args.files[0];
    if (keyword.empty()) continue;

    BlockHandler handler = nullptr;
    for (const BlockKeyword& block : kBlocks)
      if (keyword == block.keyword) handler = block.handler;
    if (handler && (ctx.jobs > 1 || ctx.progress) && !ctx.dos() && runsBeside(keyword)) {
      runBlockGroup(ctx, makefile, line, handler, at);
    } else if (handler) {
      runNotedBlock(ctx, makefile, args, line, handler, at);
    } else if (keyword == "MESSAGE") {
      runMessage(ctx, makefile);
    } else if (keyword == "SET") {
      runSet(ctx, args);
    } else if (keyword == "MAKE") {
      runMakeGroup(ctx, makefile, args);
    } else if (keyword == "WAX" || (keyword == "SHEET" && !ctx.dos())) {
      // SHEET is a sprite makefile's too; the DOS program knew no such word.
      reportSyntax(ctx, "For making WAX files, use SPRPACK");
      skipBlock(ctx, makefile);
    } else if (ctx.dos()) {
      ctx.console.error("Unrecongnized keyword: " + keyword);
    } else {
      // One line for the statement; the lines of its block go with it.
      ctx.console.text(Severity::Error,
                       "Unrecongnized keyword: " + typedFile(args, 0) +
                           " (SIMPLE, ANIMATED, SWITCH, FRAME, DELT, ANIM, FILM, LFD, GOB, CMP, FNT, "
                           "FONT, MAKE, SET or MESSAGE expected)");
      reportLine(ctx);
      skipBlock(ctx, makefile);
    }
  }
}

}  // namespace

void runPackerMakefile(PackerContext& ctx, std::string_view name) {
  ScriptReader makefile;
  if (!openMakefile(ctx, makefile, name)) return;
  runMakefileUnit(
      ctx, makefile, [&] { runStatements(ctx, makefile); }, &ctx.randomSeed);
}

}  // namespace gfxkit

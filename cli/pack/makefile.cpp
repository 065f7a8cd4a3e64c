// The packer makefile interpreter: statements, the frame around every block, SET, MESSAGE, MAKE
// and the refused WAX and SHEET statements.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/pack/packer.h"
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
};

MakeOutcome runMakeItem(PackerContext& ctx, const MakeItem& item, uint32_t seed) {
  MakeOutcome outcome;
  outcome.console = std::make_unique<ConsoleRecording>();
  PackerContext job(outcome.console->output(), ctx.workDir);
  startInside(ctx, job);
  if (ctx.console.posix()) job.console.usePosix(outcome.console->errors());
  job.jobs = 1;
  job.log = ctx.log ? &outcome.log : nullptr;
  job.dirs = ctx.dirs;
  job.typedNames = ctx.typedNames;
  job.lineNames = item.lineNames;
  job.lineNumber = item.lineNumber;
  job.conversion = ctx.conversion;
  job.inputFormat = ctx.inputFormat;
  job.randomSeed = seed;
  job.makeDepth = ctx.makeDepth;
  runMakeStatement(job, item.args);
  job.console.finish();
  outcome.errors = job.console.errorLines();
  outcome.seed = job.randomSeed;
  return outcome;
}

void runMakeGroup(PackerContext& ctx, ScriptReader& makefile, const ArgList& first) {
  std::vector<MakeItem> items{MakeItem{first, ctx.lineNames, ctx.lineNumber}};
  if (ctx.jobs > 1) {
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
  std::vector<MakeOutcome> outcomes(items.size());
  std::set<std::filesystem::path> written, read;
  runInOrder(
      items.size(), ctx.jobs, [&](size_t i) { outcomes[i] = runMakeItem(ctx, items[i], startSeed); },
      [&](size_t i) {
        MakeOutcome& o = outcomes[i];
        bool again = o.seed != startSeed && ctx.randomSeed != startSeed;
        bool replacedRead = false;
        for (const RunLog::Step& step : o.log.steps) {
          for (const auto& p : step.in) again = again || written.count(p) != 0;
          for (const auto& p : step.out) {
            again = again || written.count(p) != 0;
            replacedRead = replacedRead || read.count(p) != 0;
          }
        }
        if (again) {
          o = runMakeItem(ctx, items[i], ctx.randomSeed);
        }
        o.console->replay(ctx.console.output(), ctx.console.errors());
        ctx.console.countErrorLines(o.errors);
        if (o.seed != startSeed) ctx.randomSeed = o.seed;
        for (const RunLog::Step& step : o.log.steps) {
          read.insert(step.in.begin(), step.in.end());
          written.insert(step.out.begin(), step.out.end());
        }
        if (replacedRead)
          ctx.console.warning("Warning: MAKE line " + std::to_string(items[i].lineNumber) +
                              " replaced a file that a MAKE line before it read, at the same time: run "
                              "with -j 1 for the order of the lines");
        if (ctx.log) ctx.log->merge(o.log);
        o.console.reset();
      });
  ctx.lineNames = items.back().lineNames;
}

void runStatements(PackerContext& ctx, ScriptReader& makefile) {
  std::string line;
  ArgList& args = ctx.command;
  while (!makefile.atEnd()) {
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
    if (handler) {
      runBlock(ctx, makefile, args, line, handler);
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

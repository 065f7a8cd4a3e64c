// The packer makefile interpreter: statements, the frame around every block, SET, MESSAGE, MAKE
// and the refused WAX and SHEET statements.
#include <string>

#include "cli/pack/packer.h"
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

}  // namespace

void runPackerMakefile(PackerContext& ctx, std::string_view name) {
  ScriptReader makefile;
  if (!openMakefile(ctx, makefile, name)) return;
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
      runMakeStatement(ctx, args);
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

}  // namespace gfxkit

// The packer makefile interpreter: statements, the frame around every block, SET, MESSAGE and
// the refused WAX statement.
#include <string>

#include "cli/pack/packer.h"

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
    } else if (keyword == "WAX") {
      reportSyntax(ctx, "For making WAX files, use SPRPACK");
      skipBlock(ctx, makefile);
    } else if (ctx.dos()) {
      ctx.console.error("Unrecongnized keyword: " + keyword);
    } else {
      // One line for the statement; the lines of its block go with it.
      ctx.console.text(Severity::Error,
                       "Unrecongnized keyword: " + typedFile(args, 0) +
                           " (SIMPLE, ANIMATED, SWITCH, FRAME, DELT, ANIM, FILM, LFD, GOB, CMP, FNT, "
                           "FONT, SET or MESSAGE expected)");
      reportLine(ctx);
      skipBlock(ctx, makefile);
    }
  }
}

}  // namespace gfxkit

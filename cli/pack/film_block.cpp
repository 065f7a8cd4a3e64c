// The FILM block: compiles a cut-scene script into a FILM.
#include <string>

#include "cli/messages.h"
#include "cli/names.h"
#include "cli/pack/packer.h"
#include "cli/report.h"
#include "gfxkit/formats/film.h"
#include "lib/formats/film/layout.h"

namespace gfxkit {

Status runFilmBlock(PackerContext& ctx, Block& block) {
  if (createBlockOutput(ctx, block, block.args.file(2), ".flm") != kOk) return failLine(ctx);
  DataFile& output = block.output;
  ctx.console.line(std::string(msg::kWriting) + fileNameOf(output));
  // The script's lines are read here, so that the makefile goes on after them and an error
  // names the line it is on.
  FilmScriptCompiler compiler(ctx.randomSeed);
  std::string line;
  while (compiler.step() == FilmScriptCompiler::Step::More) {
    readBlockLine(ctx, block.makefile, line, false);
    (void)compiler.addLine(line);
  }
  // A script that ended at its empty line has ended its block too.
  ctx.blockLines.ended = !ctx.dos() && compiler.step() == FilmScriptCompiler::Step::Done && isBlankLine(line);
  if (compiler.step() == FilmScriptCompiler::Step::Failed) {
    reportSyntax(ctx, compiler.error().message);
    return kFail;
  }
  // The game runs a block from its *TIME* command on.
  for (const FilmBlock& filmBlock : compiler.script().blocks)
    if (filmBlock.records.empty() || filmBlock.records.front().opcode != film::kOpTime)
      reportFileWarning(ctx,
                        "Block " + filmBlock.type + " " + filmBlock.name +
                            " does not start with *TIME*: the game never runs it",
                        fileNameOf(output));
  encodeFilm(output, compiler.script());
  // Closed here so that a write the system could not take counts as well; a write error
  // leaves the block failed, without a message, and the frame deletes the output.
  (void)output.close();
  return output.failed() ? kFail : kOk;
}

}  // namespace gfxkit

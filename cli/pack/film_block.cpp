// The FILM block: compiles a cut-scene script into a FILM.
#include <string>

#include "cli/messages.h"
#include "cli/names.h"
#include "cli/pack/packer.h"
#include "cli/report.h"
#include "gfxkit/formats/film.h"
#include "lib/formats/film/layout.h"

namespace gfxkit {

Status runFilmBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args) {
  if (createBlockOutput(ctx, args.file(2), ".flm") != kOk) return failLine(ctx);
  ctx.console.line(std::string(msg::kWriting) + fileNameOf(ctx.output));
  // The script's lines are read here, so that the makefile goes on after them and an error
  // names the line it is on.
  FilmScriptCompiler compiler(ctx.randomSeed);
  std::string line;
  while (compiler.step() == FilmScriptCompiler::Step::More) {
    readScriptLine(ctx, makefile, line, false);
    (void)compiler.addLine(line);
  }
  if (compiler.step() == FilmScriptCompiler::Step::Failed) {
    reportSyntax(ctx, compiler.error().message);
    return kFail;
  }
  // The game runs a block from its *TIME* command on.
  for (const FilmBlock& block : compiler.script().blocks)
    if (block.records.empty() || block.records.front().opcode != film::kOpTime)
      reportFileWarning(
          ctx,
          "Block " + block.type + " " + block.name + " does not start with *TIME*: the game never runs it",
          fileNameOf(ctx.output));
  encodeFilm(ctx.output, compiler.script());
  // Closed here so that a write the system could not take counts as well; a write error
  // leaves the block failed, without a message, and the frame deletes the output.
  (void)ctx.output.close();
  return ctx.output.failed() ? kFail : kOk;
}

}  // namespace gfxkit

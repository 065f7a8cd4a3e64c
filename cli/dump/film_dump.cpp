// FILM input: the FILM is written back as the script of a packer-makefile FILM block.
#include <string>

#include "cli/dump/dumper.h"
#include "cli/names.h"
#include "cli/report.h"
#include "gfxkit/formats/film.h"

namespace gfxkit {

FlowEnd unpackFilm(DumperContext& ctx) {
  if (openInput(ctx, ctx.input, ctx.command.file(1), ".flm") != kOk) return FlowEnd::Done;
  ctx.console.line("Processing " + fileNameOf(ctx.input));
  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, "", false);
    writeMakefileLine(ctx, "FILM " + shortNameOf(fileNameOf(ctx.input)));
  }
  FilmRead film;
  const CodecResult result = decodeFilm(ctx.input, film);
  // The script of what was read; a FILM cut short gives the lines up to the cut.
  if (ctx.makefileWanted)
    for (const std::string& line : filmScriptLines(film)) writeMakefileLine(ctx, line);
  (void)reportResult(ctx, result, ctx.input);
  return FlowEnd::Done;
}

}  // namespace gfxkit

// FILM input: the FILM is written back as the script of a packer-makefile FILM block.
#include <string>

#include "cli/dump/dumper.h"
#include "cli/names.h"
#include "cli/report.h"
#include "gfxkit/formats/film.h"

namespace gfxkit {

FlowEnd unpackFilm(DumperContext& ctx, DataFile& input) {
  if (openInput(ctx, input, ctx.command.file(1), ".flm") != kOk) return FlowEnd::Failed;
  ctx.console.line("Processing " + fileNameOf(input));
  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, "", false);
    writeMakefileLine(ctx, "FILM " + shortNameOf(input.name()));
  }
  FilmRead film;
  const CodecResult result = decodeFilm(input, film);
  if (ctx.makefileWanted)
    for (const std::string& line : filmScriptLines(film)) writeMakefileLine(ctx, line);
  return reportResult(ctx, result, input) == kOk ? FlowEnd::Done : FlowEnd::Failed;
}

}  // namespace gfxkit

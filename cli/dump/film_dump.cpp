// FILM input: the FILM is written back as the script of a packer-makefile FILM block.
#include <cstdlib>
#include <string>

#include "cli/dump/dumper.h"
#include "cli/names.h"
#include "cli/report.h"
#include "gfxkit/formats/film.h"
#include "lib/formats/film/layout.h"

namespace gfxkit {

namespace {

// Tenths of a second as seconds with one decimal; the sign stands in front of the whole.
std::string secondsText(int16_t tenths) {
  int magnitude = std::abs(int(tenths));
  return std::string(tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
         std::to_string(magnitude % 10);
}

// The script of what was read; a FILM cut short gives the lines up to the cut.
void writeScript(DumperContext& ctx, const FilmRead& film) {
  if (!ctx.makefileWanted || !film.haveHeader) return;
  writeMakefileLine(ctx, secondsText(film.script.length) + " Seconds");
  for (const FilmBlock& block : film.script.blocks) {
    writeMakefileLine(ctx, ">" + block.type + " " + block.name);
    for (const FilmRecord& r : block.records) {
      std::string text = filmCommandName(r.opcode);
      if (r.byteForm) {
        text += std::string(" ") + film::kBytesWord;
        for (uint8_t b : r.bytes) text += " " + std::to_string(b);
      } else {
        text += filmParameterText(r.opcode, r.params);
      }
      if (r.opcode == film::kOpEnd) text += " #######END OF BLOCK######";
      writeMakefileLine(ctx, text);
    }
  }
  if (!film.haveEnd) return;
  writeMakefileLine(ctx, ">" + film.script.endType + " " + film.script.endName);
  writeMakefileLine(ctx, "");
}

}  // namespace

FlowEnd unpackFilm(DumperContext& ctx, DataFile& input) {
  if (openInput(ctx, input, ctx.command.file(1), ".flm") != kOk) return FlowEnd::Failed;
  ctx.console.line("Processing " + fileNameOf(input));
  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, "", false);
    writeMakefileLine(ctx, "FILM " + shortNameOf(fileNameOf(input)));
  }
  FilmRead film;
  const CodecResult result = decodeFilm(input, film);
  writeScript(ctx, film);
  return reportResult(ctx, result, input) == kOk ? FlowEnd::Done : FlowEnd::Failed;
}

}  // namespace gfxkit

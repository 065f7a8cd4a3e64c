// The script form of a FILM's records, as the lines of a makefile's FILM block.
#include <cstdlib>
#include <string>
#include <vector>

#include "gfxkit/formats/film.h"
#include "lib/formats/film/layout.h"

namespace gfxkit {

namespace {

// Tenths of a second as seconds with one decimal; the sign stands in front of the whole.
std::string secondsText(int16_t tenths) {
  const int magnitude = std::abs(int(tenths));
  return std::string(tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + "." +
         std::to_string(magnitude % 10);
}

}  // namespace

std::vector<std::string> filmScriptLines(const FilmRead& film) {
  std::vector<std::string> lines;
  if (!film.haveHeader) return lines;
  lines.push_back(secondsText(film.script.length) + " Seconds");
  for (const FilmBlock& block : film.script.blocks) {
    lines.push_back(">" + block.type + " " + block.name);
    for (const FilmRecord& r : block.records) {
      std::string text = filmCommandName(r.opcode);
      if (r.byteForm) {
        text += std::string(" ") + film::kBytesWord;
        for (uint8_t b : r.bytes) text += " " + std::to_string(b);
      } else {
        text += filmParameterText(r.opcode, r.params);
      }
      if (r.opcode == film::kOpEnd) text += " #######END OF BLOCK######";
      lines.push_back(std::move(text));
    }
  }
  if (!film.haveEnd) return lines;
  lines.push_back(">" + film.script.endType + " " + film.script.endName);
  lines.emplace_back();
  return lines;
}

}  // namespace gfxkit

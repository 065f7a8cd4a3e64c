// The FILM decoder on arbitrary bytes in memory, and the script writer on them as a FILM file.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "cli/dump/dumper.h"
#include "fuzzkit.h"
#include "gfxkit/formats/film.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    gfxkit::SpanSource source({data, size});
    gfxkit::FilmRead film;
    (void)gfxkit::decodeFilm(source, film);
  }
  fuzzkit::clearScratch();
  fuzzkit::writeInput("in.flm", data, size);
  std::ostringstream console;
  gfxkit::DumperContext ctx(console, fuzzkit::scratchDir());
  gfxkit::runGfxdump(ctx, " in.flm");
  return 0;
}

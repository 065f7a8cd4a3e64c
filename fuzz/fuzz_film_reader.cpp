// The FILM decoder on arbitrary bytes in memory, and the script writer on them as a FILM file.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "fuzzkit.h"
#include "gfxdump/dumper.h"
#include "gfxdump/film_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    gfx::SpanSource source({data, size});
    gfx::FilmRead film;
    (void)gfx::decodeFilm(source, film);
  }
  fuzzkit::clearScratch();
  fuzzkit::writeInput("in.flm", data, size);
  std::ostringstream console;
  gfx::DumperContext ctx(console, fuzzkit::scratchDir());
  gfx::runGfxdump(ctx, " in.flm");
  return 0;
}

// The FILM script writer on arbitrary FILM files.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "fuzzkit.h"
#include "gfxdump/dumper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::clearScratch();
  fuzzkit::writeInput("in.flm", data, size);
  std::ostringstream console;
  gfx::DumperContext ctx(console, fuzzkit::scratchDir());
  gfx::runGfxdump(ctx, " in.flm");
  return 0;
}

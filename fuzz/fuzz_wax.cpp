// SPRDUMP on arbitrary WAX files: the walk, the cells and the makefile.
#include <ostream>

#include "fuzzkit.h"
#include "sprdump/sprdump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::clearScratch();
  fuzzkit::writeInput("sprite.wax", data, size);
  std::ostream discard(nullptr);
  // Once with BMP cells and the makefile, once with PCX cells.
  for (const char* tail : {" /m SPRITE.WAX", " /x SPRITE.WAX"}) {
    gfx::SpriteDumperContext ctx(discard, fuzzkit::scratchDir());
    ctx.freeMemory = [] { return uint64_t(16) << 20; };  // keeps huge claimed sizes cheap
    gfx::runSprdump(ctx, tail);
  }
  return 0;
}

// The FME reader on arbitrary files, through a whole GFXDUMP run that also writes the picture
// and the makefile.
#include <ostream>

#include "fuzzkit.h"
#include "gfxdump/dumper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::clearScratch();
  fuzzkit::writeInput("sprite.fme", data, size);
  std::ostream discard(nullptr);
  gfx::DumperContext ctx(discard, fuzzkit::scratchDir());
  ctx.freeMemory = [] { return uint64_t(1) << 20; };  // keeps huge claimed sizes cheap
  gfx::runGfxdump(ctx, " /m sprite.fme");
  return 0;
}

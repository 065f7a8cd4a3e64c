// The BM reader on arbitrary bytes: GFXDUMP with a makefile, once writing pictures and once
// only viewing (no screen, so the preview is refused and nothing is saved).
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "fuzzkit.h"
#include "gfxdump/dumper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const char* tail : {" /m/x scratch.bm", " /v/m scratch.bm"}) {
    fuzzkit::clearScratch();
    fuzzkit::writeInput("scratch.bm", data, size);
    std::ostringstream console;
    gfx::DumperContext ctx(console, fuzzkit::scratchDir());
    // A damaged header may ask for gigabytes; the reader must refuse it, not try.
    ctx.freeMemory = [] { return uint64_t(64) << 20; };
    gfx::runGfxdump(ctx, tail);
  }
  return 0;
}

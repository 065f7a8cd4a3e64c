// The WAX decoder on arbitrary bytes in memory, then SPRDUMP on them as a file: the walk, the
// cells and the makefile.
#include <ostream>

#include "fuzzkit.h"
#include "sprdump/sprdump.h"
#include "sprdump/wax_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kLimit = uint64_t(16) << 20;  // keeps huge claimed sizes cheap
  {
    gfx::SpanSource source({data, size});
    gfx::WaxObjects objects;
    if (gfx::collectWaxObjects(source, objects).ok()) {
      gfx::Picture picture;
      for (size_t i = 0; i < objects.cells.size(); ++i)
        if (gfx::decodeWaxCell(source, objects.cells[i], {kLimit}, picture).ok() &&
            picture.pixels.size() != size_t(picture.width) * picture.height)
          __builtin_trap();
    }
  }
  fuzzkit::clearScratch();
  fuzzkit::writeInput("sprite.wax", data, size);
  std::ostream discard(nullptr);
  // Once with BMP cells and the makefile, once with PCX cells.
  for (const char* tail : {" /m SPRITE.WAX", " /x SPRITE.WAX"}) {
    gfx::SpriteDumperContext ctx(discard, fuzzkit::scratchDir());
    ctx.pictureLimit = kLimit;
    gfx::runSprdump(ctx, tail);
  }
  return 0;
}

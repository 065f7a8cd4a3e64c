// The WAX decoder on arbitrary bytes in memory, then SPRDUMP on them as a file: the walk, the
// cells and the makefile.
#include <ostream>

#include "cli/sprite_dump/sprdump.h"
#include "fuzzkit.h"
#include "gfxkit/formats/wax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kLimit = uint64_t(16) << 20;  // keeps huge claimed sizes cheap
  {
    gfxkit::SpanSource source({data, size});
    gfxkit::WaxObjects objects;
    if (gfxkit::collectWaxObjects(source, objects).ok()) {
      gfxkit::Picture picture;
      for (size_t i = 0; i < objects.cells.size(); ++i)
        if (gfxkit::decodeWaxCell(source, objects.cells[i], {kLimit}, picture).ok() &&
            picture.pixels.size() != size_t(picture.width) * picture.height)
          __builtin_trap();
    }
  }
  fuzzkit::clearScratch();
  fuzzkit::writeInput("sprite.wax", data, size);
  std::ostream discard(nullptr);
  // Once with BMP cells and the makefile, once with PCX cells.
  for (const char* tail : {" /m SPRITE.WAX", " /x SPRITE.WAX"}) {
    gfxkit::SpriteDumperContext ctx(discard, fuzzkit::scratchDir());
    ctx.pictureLimit = kLimit;
    gfxkit::runSprdump(ctx, tail);
  }
  return 0;
}

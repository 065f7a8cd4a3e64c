// The FME decoder on arbitrary bytes in memory, then the reader through a whole GFXDUMP run that
// also writes the picture and the makefile.
#include <ostream>

#include "cli/dump/dumper.h"
#include "fuzzkit.h"
#include "gfxkit/formats/fme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kLimit = uint64_t(1) << 20;  // keeps huge claimed sizes cheap
  {
    gfxkit::SpanSource source({data, size});
    gfxkit::Picture picture;
    gfxkit::FmeInfo info;
    if (gfxkit::decodeFme(source, {kLimit}, picture, info).ok() &&
        picture.pixels.size() != size_t(picture.width) * picture.height)
      __builtin_trap();
  }
  fuzzkit::clearScratch();
  fuzzkit::writeInput("sprite.fme", data, size);
  std::ostream discard(nullptr);
  gfxkit::DumperContext ctx(discard, fuzzkit::scratchDir());
  ctx.pictureLimit = kLimit;
  gfxkit::runGfxdump(ctx, " /m sprite.fme");
  return 0;
}

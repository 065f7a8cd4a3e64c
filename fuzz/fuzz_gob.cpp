// The GOB decoder on arbitrary bytes in memory, then the splitter on them as an archive, with a
// makefile and member files written, and the listing.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "cli/dump/dumper.h"
#include "fuzzkit.h"
#include "gfxkit/formats/gob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    gfxkit::SpanSource source({data, size});
    gfxkit::GobDirectory gob;
    // Every member the decoder accepts lies inside the bytes.
    if (gfxkit::decodeGob(source, gob).ok())
      for (const gfxkit::GobMember& m : gob.members)
        if (uint64_t(m.offset) + m.size > size) __builtin_trap();
  }
  fuzzkit::clearScratch();
  fuzzkit::writeInput("in.gob", data, size);
  std::filesystem::create_directory(fuzzkit::scratchDir() / "out");
  std::ostringstream console;
  {
    gfxkit::DumperContext ctx(console, fuzzkit::scratchDir());
    gfxkit::runGfxdump(ctx, " /m in.gob out");
  }
  gfxkit::DumperContext listing(console, fuzzkit::scratchDir());
  gfxkit::runGfxdump(listing, " /v in.gob");
  return 0;
}

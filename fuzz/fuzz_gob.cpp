// The GOB decoder on arbitrary bytes in memory, then the splitter on them as an archive, with a
// makefile and member files written, and the listing.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "fuzzkit.h"
#include "gfxdump/dumper.h"
#include "gfxdump/gob_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    gfx::SpanSource source({data, size});
    gfx::GobDirectory gob;
    // Every member the decoder accepts lies inside the bytes.
    if (gfx::decodeGob(source, gob).ok())
      for (const gfx::GobMember& m : gob.members)
        if (uint64_t(m.offset) + m.size > size) __builtin_trap();
  }
  fuzzkit::clearScratch();
  fuzzkit::writeInput("in.gob", data, size);
  std::filesystem::create_directory(fuzzkit::scratchDir() / "out");
  std::ostringstream console;
  {
    gfx::DumperContext ctx(console, fuzzkit::scratchDir());
    gfx::runGfxdump(ctx, " /m in.gob out");
  }
  gfx::DumperContext listing(console, fuzzkit::scratchDir());
  gfx::runGfxdump(listing, " /v in.gob");
  return 0;
}

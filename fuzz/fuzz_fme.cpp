// The FME reader on arbitrary files.
#include <ostream>

#include "fuzzkit.h"
#include "gfxdump/fme_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::clearScratch();
  fuzzkit::writeInput("sprite.fme", data, size);
  std::ostream discard(nullptr);
  gfx::ToolContext ctx(discard, fuzzkit::scratchDir());
  ctx.freeMemory = [] { return uint64_t(16) << 20; };  // keeps huge claimed sizes cheap
  gfx::DataFile file;
  if (gfx::openInput(ctx, file, "SPRITE.FME", "") != gfx::kOk) return 0;
  gfx::Picture picture;
  gfx::FmeInfo info;
  (void)gfx::readFme(ctx, file, picture, info);
  return 0;
}

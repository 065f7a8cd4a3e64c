// readPcx on any bytes; a picture that reads must survive writePcx and read back the same.
#include <cstdint>
#include <sstream>

#include "common/pcx.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::writeInput("in.pcx", data, size);
  std::ostringstream sink;
  gfx::ToolContext ctx(sink, fuzzkit::scratchDir());
  ctx.freeMemory = [] { return uint64_t(4) << 20; };  // keeps huge claimed sizes cheap
  gfx::DataFile in;
  if (gfx::openInput(ctx, in, "IN.PCX", ".pcx") != gfx::kOk) __builtin_trap();
  gfx::Picture picture;
  if (gfx::readPcx(ctx, in, picture) != gfx::kOk) return 0;
  if (picture.pixels.size() != size_t(picture.width) * picture.height) __builtin_trap();
  in.close();

  gfx::DataFile out;
  if (gfx::createOutput(ctx, out, "OUT.PCX", ".pcx") != gfx::kOk) __builtin_trap();
  if (gfx::writePcx(ctx, out, picture) != gfx::kOk) __builtin_trap();
  out.close();
  std::ostringstream quiet;
  gfx::ToolContext check(quiet, fuzzkit::scratchDir());
  check.freeMemory = ctx.freeMemory;
  gfx::DataFile back;
  gfx::Picture again;
  if (gfx::openInput(check, back, "OUT.PCX", ".pcx") != gfx::kOk || gfx::readPcx(check, back, again) != gfx::kOk)
    __builtin_trap();
  // What the writer made decodes without a warning, to the same picture.
  if (!quiet.str().empty() || again.width != picture.width || again.height != picture.height ||
      again.pixels != picture.pixels || again.palette != picture.palette)
    __builtin_trap();
  return 0;
}

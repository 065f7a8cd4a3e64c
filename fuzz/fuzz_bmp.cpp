// readBmp on any bytes; a picture that reads must survive writeBmp and read back the same.
#include <cstdint>
#include <sstream>

#include "common/bmp.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::writeInput("in.bmp", data, size);
  std::ostringstream sink;
  gfx::ToolContext ctx(sink, fuzzkit::scratchDir());
  ctx.freeMemory = [] { return uint64_t(4) << 20; };  // keeps huge claimed sizes cheap
  gfx::DataFile in;
  if (gfx::openInput(ctx, in, "IN.BMP", ".bmp") != gfx::kOk) __builtin_trap();
  gfx::Picture picture;
  if (gfx::readBmp(ctx, in, picture) != gfx::kOk) return 0;
  if (picture.pixels.size() != size_t(picture.width) * picture.height) __builtin_trap();
  in.close();

  gfx::DataFile out;
  if (gfx::createOutput(ctx, out, "OUT.BMP", ".bmp") != gfx::kOk) __builtin_trap();
  if (gfx::writeBmp(ctx, out, picture) != gfx::kOk) __builtin_trap();
  out.close();
  gfx::DataFile back;
  gfx::Picture again;
  if (gfx::openInput(ctx, back, "OUT.BMP", ".bmp") != gfx::kOk || gfx::readBmp(ctx, back, again) != gfx::kOk)
    __builtin_trap();
  if (again.width != picture.width || again.height != picture.height || again.pixels != picture.pixels ||
      again.palette != picture.palette)
    __builtin_trap();
  return 0;
}

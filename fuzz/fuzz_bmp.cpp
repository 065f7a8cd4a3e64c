// The BMP decoder on any bytes, every form; a picture that decodes must survive the encoder and
// decode back the same (a true-colour one once it is mapped to the default palette).
#include <cstdint>

#include "common/bmp.h"
#include "common/palette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gfx::DecodeLimits limits{uint64_t(4) << 20};  // keeps huge claimed sizes cheap
  gfx::SpanSource in({data, size});
  gfx::Picture picture;
  if (!gfx::decodeBmp(in, limits, picture).ok()) return 0;
  if (picture.pixels.size() != size_t(picture.width) * picture.height) __builtin_trap();
  if (picture.trueColour) {
    if (picture.rgba.size() != 4 * picture.pixels.size()) __builtin_trap();
    gfx::mapTrueColour(picture, gfx::defaultPalette(), {}, 0);
  }

  gfx::VectorSink out;
  gfx::encodeBmp(out, picture);
  gfx::SpanSource back(out.bytes());
  gfx::Picture again;
  const gfx::CodecResult result = gfx::decodeBmp(back, limits, again);
  if (!result.ok() || result.warnings != 0) __builtin_trap();
  if (again.width != picture.width || again.height != picture.height || again.pixels != picture.pixels ||
      again.palette != picture.palette)
    __builtin_trap();
  return 0;
}

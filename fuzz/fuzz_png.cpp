// The PNG decoder on any bytes. A palette picture that decodes must survive the encoder and
// decode back the same; a true-colour one must map to the default palette.
#include <cstdint>

#include "common/palette.h"
#include "common/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gfx::DecodeLimits limits{uint64_t(4) << 20};  // keeps huge claimed sizes cheap
  gfx::SpanSource in({data, size});
  gfx::Picture picture;
  if (!gfx::decodePng(in, limits, picture).ok()) return 0;
  const size_t pixels = size_t(picture.width) * picture.height;
  if (picture.pixels.size() != pixels) __builtin_trap();
  if (picture.trueColour) {
    if (picture.rgba.size() != 4 * pixels) __builtin_trap();
    gfx::mapTrueColour(picture, gfx::defaultPalette(), {}, 0);
    if (picture.trueColour || picture.pixels.size() != pixels) __builtin_trap();
    return 0;
  }
  gfx::VectorSink out;
  if (!gfx::encodePng(out, picture)) return 0;  // no pixels: nothing to write
  gfx::SpanSource back(out.bytes());
  gfx::Picture again;
  if (!gfx::decodePng(back, limits, again).ok()) __builtin_trap();
  if (again.width != picture.width || again.height != picture.height || again.pixels != picture.pixels ||
      again.palette != picture.palette)
    __builtin_trap();
  return 0;
}

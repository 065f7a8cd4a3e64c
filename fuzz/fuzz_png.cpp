// The PNG decoder on any bytes. It must agree with the decoder that takes every row through
// libspng (the same outcome, the same picture). A palette picture that decodes must survive both
// encoders and decode back the same; a true-colour one must map to the default palette.
#include <cstdint>

#include "common/palette.h"
#include "common/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gfx::DecodeLimits limits{uint64_t(4) << 20};  // keeps huge claimed sizes cheap
  gfx::SpanSource in({data, size});
  gfx::Picture picture;
  const gfx::CodecResult result = gfx::decodePng(in, limits, picture);
  {
    gfx::SpanSource again({data, size});
    gfx::Picture plain;
    const gfx::CodecResult plainResult = gfx::decodePngPlain(again, limits, plain);
    if (plainResult.error != result.error || plainResult.needed != result.needed) __builtin_trap();
    if (result.ok() && (plain.width != picture.width || plain.height != picture.height ||
                        plain.trueColour != picture.trueColour || plain.pixels != picture.pixels ||
                        plain.rgba != picture.rgba || plain.palette != picture.palette))
      __builtin_trap();
  }
  if (!result.ok()) return 0;
  const size_t pixels = size_t(picture.width) * picture.height;
  if (picture.pixels.size() != pixels) __builtin_trap();
  if (picture.trueColour) {
    if (picture.rgba.size() != 4 * pixels) __builtin_trap();
    gfx::mapTrueColour(picture, gfx::defaultPalette(), {}, 0);
    if (picture.trueColour || picture.pixels.size() != pixels) __builtin_trap();
    return 0;
  }
  for (int coder = 0; coder < 2; ++coder) {
    gfx::VectorSink out;
    const bool written =
        coder == 0 ? gfx::encodePngPlain(out, picture) : gfx::encodePngBanded(out, picture, 3, 2);
    if (!written) return 0;  // no pixels: nothing to write
    gfx::SpanSource back(out.bytes());
    gfx::Picture again;
    if (!gfx::decodePng(back, limits, again).ok()) __builtin_trap();
    if (again.width != picture.width || again.height != picture.height || again.pixels != picture.pixels ||
        again.palette != picture.palette)
      __builtin_trap();
  }
  return 0;
}

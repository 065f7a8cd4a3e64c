// The PNG decoder on any bytes. It must agree with the decoder that takes every row through
// libspng (the same outcome, the same picture). A palette picture that decodes must survive both
// encoders and decode back the same; a true-colour one must map to the default palette.
#include <cstdint>

#include "gfxkit/palette.h"
#include "gfxkit/pictures/png.h"
#include "lib/pictures/tiers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gfxkit::DecodeLimits limits{uint64_t(4) << 20};  // keeps huge claimed sizes cheap
  gfxkit::SpanSource in({data, size});
  gfxkit::Picture picture;
  const gfxkit::CodecResult result = gfxkit::decodePng(in, limits, picture);
  {
    gfxkit::SpanSource again({data, size});
    gfxkit::Picture plain;
    const gfxkit::CodecResult plainResult = gfxkit::decodePngPlain(again, limits, plain);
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
    gfxkit::mapTrueColour(picture, gfxkit::defaultPalette(), {}, 0);
    if (picture.trueColour || picture.pixels.size() != pixels) __builtin_trap();
    return 0;
  }
  for (int coder = 0; coder < 2; ++coder) {
    gfxkit::VectorSink out;
    const bool written =
        coder == 0 ? gfxkit::encodePngPlain(out, picture) : gfxkit::encodePngBanded(out, picture, 3, 2);
    if (!written) return 0;  // no pixels: nothing to write
    gfxkit::SpanSource back(out.bytes());
    gfxkit::Picture again;
    if (!gfxkit::decodePng(back, limits, again).ok()) __builtin_trap();
    if (again.width != picture.width || again.height != picture.height || again.pixels != picture.pixels ||
        again.palette != picture.palette)
      __builtin_trap();
  }
  return 0;
}

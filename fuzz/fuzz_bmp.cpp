// The BMP decoder on any bytes, every form; a picture that decodes must survive the encoder and
// decode back the same (a true-colour one once it is mapped to the default palette).
#include <cstdint>

#include "gfxkit/palette.h"
#include "gfxkit/pictures/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gfxkit::DecodeLimits limits{uint64_t(4) << 20};  // keeps huge claimed sizes cheap
  gfxkit::SpanSource in({data, size});
  gfxkit::Picture picture;
  if (!gfxkit::decodeBmp(in, limits, picture).ok()) return 0;
  if (picture.pixels.size() != size_t(picture.width) * picture.height) __builtin_trap();
  if (picture.trueColour) {
    if (picture.rgba.size() != 4 * picture.pixels.size()) __builtin_trap();
    gfxkit::mapTrueColour(picture, gfxkit::defaultPalette(), {}, 0);
  }

  gfxkit::VectorSink out;
  gfxkit::encodeBmp(out, picture);
  gfxkit::SpanSource back(out.bytes());
  gfxkit::Picture again;
  const gfxkit::CodecResult result = gfxkit::decodeBmp(back, limits, again);
  if (!result.ok() || result.warnings != 0) __builtin_trap();
  if (again.width != picture.width || again.height != picture.height || again.pixels != picture.pixels ||
      again.palette != picture.palette)
    __builtin_trap();
  return 0;
}

// The PCX decoder on any bytes, in blocks of the default size and in small ones, and with every line
// decoder; a picture that decodes must decode the same every way, survive the encoder and decode back the
// same, without a warning.
#include <cstdint>

#include "gfxkit/pictures/pcx.h"
#include "lib/pictures/tiers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Pictures of up to 256 K pixels: a tiny input that claims more is refused before it is decoded
  // (several times here), so that the fuzzer runs hundreds of inputs a second.
  const gfxkit::DecodeLimits limits{uint64_t(1) << 18, uint64_t(1) << 18};
  gfxkit::SpanSource in({data, size});
  gfxkit::Picture picture;
  const gfxkit::CodecResult first = gfxkit::decodePcx(in, limits, picture);
  // Small blocks put codes and their values on either side of a block's edge.
  const gfxkit::PcxOptions options{1 + size % 61};
  gfxkit::Picture small;
  const gfxkit::CodecResult second = gfxkit::decodePcx(in, limits, small, options);
  if (first.error != second.error || first.warnings != second.warnings) __builtin_trap();
  if (!first.ok()) return 0;
  if (picture.pixels.size() != size_t(picture.width) * picture.height || small.pixels != picture.pixels)
    __builtin_trap();
  // Every line decoder the machine runs gives the same pixels and warnings.
  for (const gfxkit::PcxLineDecoder decoder : gfxkit::pcxLineDecoders()) {
    gfxkit::Picture other;
    const gfxkit::CodecResult again = gfxkit::decodePcx(in, limits, other, {.decoder = decoder});
    if (again.error != first.error || again.warnings != first.warnings || other.pixels != picture.pixels)
      __builtin_trap();
  }

  gfxkit::VectorSink out;
  gfxkit::encodePcx(out, picture);
  gfxkit::SpanSource back(out.bytes());
  gfxkit::Picture again;
  const gfxkit::CodecResult result = gfxkit::decodePcx(back, limits, again, options);
  if (!result.ok() || result.warnings != 0) __builtin_trap();
  if (again.width != picture.width || again.height != picture.height || again.pixels != picture.pixels ||
      again.palette != picture.palette)
    __builtin_trap();
  return 0;
}

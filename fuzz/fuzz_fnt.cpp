// The FNT decoder on arbitrary bytes in memory: a font that decodes is one the encoder takes and
// writes back to the same bytes, and its glyphs fill their sizes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfxkit/formats/fnt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kLimit = uint64_t(64) << 20;
  const gfxkit::Decoded<gfxkit::FntFile> fnt = gfxkit::decodeFntFile({data, size}, {kLimit});
  for (const gfxkit::Picture& glyph : fnt->glyphs)
    if (glyph.pixels.size() != size_t(glyph.width) * glyph.height || glyph.height != fnt->height)
      __builtin_trap();
  if (!fnt.ok()) return 0;
  (void)gfxkit::fntWarnings(*fnt);
  if (!gfxkit::fntFileFault(*fnt).empty()) __builtin_trap();
  const std::vector<uint8_t> again = gfxkit::encodeFntFile(*fnt);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
  return 0;
}

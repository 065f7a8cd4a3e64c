// The FONT decoder on arbitrary bytes in memory: a font that decodes is one the encoder takes,
// written back to the same bytes when its width is a multiple of 8 (else to a font of the same
// glyphs: the bits past the width are not kept), its glyphs two-colour pictures of its size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfxkit/formats/font.h"

namespace {

bool sameGlyphs(const gfxkit::FontFile& a, const gfxkit::FontFile& b) {
  if (a.glyphs.size() != b.glyphs.size()) return false;
  for (size_t i = 0; i < a.glyphs.size(); ++i)
    if (a.glyphs[i].advance != b.glyphs[i].advance ||
        !std::equal(a.glyphs[i].picture.pixels.begin(), a.glyphs[i].picture.pixels.end(),
                    b.glyphs[i].picture.pixels.begin(), b.glyphs[i].picture.pixels.end()))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kLimit = uint64_t(64) << 20;
  const gfxkit::Decoded<gfxkit::FontFile> font = gfxkit::decodeFontFile({data, size}, {kLimit});
  for (const gfxkit::FontGlyph& glyph : font->glyphs) {
    const gfxkit::Picture& p = glyph.picture;
    if (p.width != font->width || p.height != font->height || p.pixels.size() != size_t(p.width) * p.height)
      __builtin_trap();
    if (std::any_of(p.pixels.begin(), p.pixels.end(), [](uint8_t v) { return v > 1; })) __builtin_trap();
  }
  if (!font.ok()) return 0;
  (void)gfxkit::fontWarnings(*font);
  if (!gfxkit::fontFileFault(*font).empty()) __builtin_trap();
  const std::vector<uint8_t> again = gfxkit::encodeFontFile(*font);
  if (font->width % 8 == 0) {
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
    return 0;
  }
  const gfxkit::Decoded<gfxkit::FontFile> back = gfxkit::decodeFontFile(again, {kLimit});
  if (!back.ok() || again.size() != size || !sameGlyphs(*font, *back)) __builtin_trap();
  return 0;
}

// What keeps a FONT from being written, where the game would misread one, and glyphs made from
// any picture.
#include <string>

#include "gfxkit/formats/font.h"
#include "lib/core/faults.h"

namespace gfxkit {

namespace {

constexpr std::string_view kTooManyGlyphs = "More than 65535 glyphs";
constexpr std::string_view kGlyphSize = "A glyph of another size than the font's";

Palette makeTwoColourPalette() {
  Palette p;
  // Only entry 1 is set, to full white; entry 0 keeps what Palette starts with.
  uint8_t* set = p.entry(1);
  set[0] = set[1] = set[2] = 255;
  return p;
}

}  // namespace

const Palette& twoColourPalette() {
  // Built on the first call and shared afterwards, so the returned reference stays valid for the
  // rest of the run.
  static const Palette palette = makeTwoColourPalette();
  return palette;
}

// Reduces a picture to pixels of 0 and 1. A buffer that does not match the stated size, or a
// failed allocation, gives an empty picture.
Picture twoColourPicture(const Picture& picture) {
  const size_t n = size_t(picture.width) * picture.height;
  if (picture.trueColour ? picture.rgba.size() != 4 * n : picture.pixels.size() != n) return Picture{};
  Picture glyph;
  glyph.width = picture.width;
  glyph.height = picture.height;
  glyph.palette = twoColourPalette();
  if (!glyph.allocate()) return Picture{};
  for (size_t i = 0; i < n; ++i) {
    if (!picture.trueColour) {
      // Any index other than 0 counts as set, whatever its colour in the source palette.
      glyph.pixels[i] = picture.pixels[i] != 0;
      continue;
    }
    const uint8_t* c = &picture.rgba[4 * i];
    // A pixel is set when it is at least half opaque and not pure black: (0, 0, 1, 128) gives 1,
    // while (255, 255, 255, 127) and (0, 0, 0, 255) give 0.
    glyph.pixels[i] = c[3] >= 128 && (c[0] | c[1] | c[2]) != 0;
  }
  return glyph;
}

std::string_view fontFileFault(const FontFile& file) {
  // The glyph count is stored in 16 bits.
  if (file.glyphs.size() > UINT16_MAX) return kTooManyGlyphs;
  for (const FontGlyph& glyph : file.glyphs) {
    // The file holds one width and height for all glyphs, so a differing glyph could not be
    // described.
    if (glyph.picture.width != file.width || glyph.picture.height != file.height) return kGlyphSize;
    if (const std::string_view fault = indexedPictureFault(glyph.picture); !fault.empty()) return fault;
  }
  return {};
}

// These conditions do not prevent writing; each is tested on its own, so one font can collect
// several warnings.
GameWarnings fontWarnings(const FontFile& file) {
  GameWarnings warnings;
  if (file.height > font::kMaxHeight)
    warnings.push_back({GameLimit::FontHeight, "Glyphs " + std::to_string(file.height) +
                                                   " pixels high, more than the game's " +
                                                   std::to_string(font::kMaxHeight)});
  if (file.width % font::kWidthStep != 0)
    warnings.push_back({GameLimit::FontWidth, "Glyph width " + std::to_string(file.width) +
                                                  " not a multiple of 8, misread by the game"});
  // Without glyphs there is no last character to name, hence the first test. Starting at 200, 56
  // glyphs end exactly at 255.
  if (!file.glyphs.empty() && file.first + file.glyphs.size() > font::kCharacters)
    warnings.push_back({GameLimit::FontRange, "Characters " + std::to_string(file.first) + " to " +
                                                  std::to_string(file.first + file.glyphs.size() - 1) +
                                                  " go past 255, the end of the game's table"});
  return warnings;
}

}  // namespace gfxkit

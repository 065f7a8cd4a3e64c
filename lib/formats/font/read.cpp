/*
 * Decodes a FONT from memory: the fixed header, a table with one advance byte per character, then
 * the glyph bitmaps, all of one size. Each bitmap is expanded to one byte per pixel with the
 * shared two-colour palette. Bytes after the last glyph are kept as trailing data, and an error
 * leaves the glyphs decoded so far in the value.
 */
#include "gfxkit/formats/font.h"
#include "lib/core/bytes.h"
#include "lib/formats/font/layout.h"

namespace gfxkit {

Decoded<FontFile> decodeFontFile(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  Decoded<FontFile> font;
  if (bytes.size() < font::kHeaderSize) {
    font.result = CodecResult::fail(CodecError::ReadFault);
    return font;
  }
  FontFile& f = *font;
  f.first = load16(&bytes[font::kFirst]);
  const size_t count = load16(&bytes[font::kCount]);
  f.width = load16(&bytes[font::kWidth]);
  f.height = load16(&bytes[font::kHeight]);
  f.baseline = load16(&bytes[font::kBaseline]);
  f.colourFlag = load16(&bytes[font::kColourFlag]);
  // The header check above keeps this subtraction from wrapping.
  if (count > bytes.size() - font::kAdvances) {
    font.result = CodecResult::fail(CodecError::GlyphsCut);
    return font;
  }
  const size_t rowBytes = fontRowBytes(f.width);
  const size_t glyphBytes = rowBytes * f.height;
  // Bitmaps start after the whole advance table: 96 characters put the first at 12 + 96 = 108.
  size_t at = font::kAdvances + count;
  uint64_t held = 0;
  for (size_t i = 0; i < count; ++i) {
    // The glyph's bytes must be there before its picture is allocated.
    if (glyphBytes > bytes.size() - at) {
      font.result = CodecResult::fail(CodecError::GlyphsCut);
      return font;
    }
    FontGlyph glyph{.advance = bytes[font::kAdvances + i], .picture = {}};
    Picture& p = glyph.picture;
    p.palette = twoColourPalette();
    DecodeLimits left = limits;
    // Glyphs share one allowance, reduced by the pixels already held.
    left.maxPictureBytes -= held;
    CodecResult result = checkPictureSize(f.width, f.height, left);
    if (result.ok()) result = sizePicture(p, f.width, f.height, left);
    if (!result.ok()) {
      font.result = result;
      return font;
    }
    for (unsigned y = 0; y < f.height; ++y) {
      const uint8_t* row = &bytes[at + y * rowBytes];
      uint8_t* pixels = p.topRow(y);
      // The highest bit is the leftmost pixel: x = 10 reads byte 1 of the row, bit 7 - 2 = 5.
      for (unsigned x = 0; x < f.width; ++x) pixels[x] = uint8_t(row[x / 8] >> (7 - x % 8) & 1);
    }
    at += glyphBytes;
    held += p.pixels.size();
    f.glyphs.push_back(std::move(glyph));
  }
  f.trailing.assign(bytes.begin() + ptrdiff_t(at), bytes.end());
  return font;
}

}  // namespace gfxkit

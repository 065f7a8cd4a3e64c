/*
 * Writes a font as a fixed header, one advance byte per glyph, then each glyph's picture packed to
 * one bit per pixel, and last the trailing bytes. Both public overloads go through the same fault
 * check, so a refused font puts nothing into the sink.
 */
#include <vector>

#include "gfxkit/formats/font.h"
#include "lib/core/bytes.h"
#include "lib/formats/font/layout.h"

namespace gfxkit {

namespace {

void encodeFrom(ByteSink& sink, const FontFile& f) {
  uint8_t header[font::kHeaderSize] = {};
  store16(header + font::kFirst, f.first);
  store16(header + font::kCount, uint16_t(f.glyphs.size()));
  store16(header + font::kWidth, f.width);
  store16(header + font::kHeight, f.height);
  store16(header + font::kBaseline, f.baseline);
  store16(header + font::kColourFlag, f.colourFlag);
  sink.write(header, sizeof header);
  for (const FontGlyph& glyph : f.glyphs) sink.write(&glyph.advance, 1);
  const size_t rowBytes = fontRowBytes(f.width);
  std::vector<uint8_t> row(rowBytes);
  for (const FontGlyph& glyph : f.glyphs)
    for (unsigned y = 0; y < f.height; ++y) {
      // The one row buffer serves every row and bits are only ORed into it, so without this reset
      // a row would keep the pixels of the rows before.
      std::fill(row.begin(), row.end(), uint8_t(0));
      const uint8_t* pixels = glyph.picture.topRow(y);
      for (unsigned x = 0; x < f.width; ++x)
        if (pixels[x] != 0) row[x / 8] |= uint8_t(font::kLeftmostBit >> (x % 8));
      sink.write(row);
    }
  sink.write(f.trailing);
}

}  // namespace

bool encodeFontFile(ByteSink& sink, const FontFile& file) {
  if (!fontFileFault(file).empty()) return false;
  encodeFrom(sink, file);
  return true;
}

// An empty vector means the font was refused, as a written one holds at least its header.
std::vector<uint8_t> encodeFontFile(const FontFile& file) {
  VectorSink sink;
  if (!encodeFontFile(sink, file)) return {};
  return sink.take();
}

}  // namespace gfxkit

#pragma once
// Byte layout of a FONT member: six 16-bit values (first character, number of characters, glyph
// width, glyph height, baseline, colour flag), one advance-width byte per character, then each
// glyph as height rows of fontRowBytes(width) bytes, rows from the top, bit 7 the leftmost
// pixel. Little-endian.
#include <cstddef>

#include "gfxkit/formats/font.h"

namespace gfxkit::font {

inline constexpr size_t kFirst = 0, kCount = 2, kWidth = 4, kHeight = 6, kBaseline = 8, kColourFlag = 10;
inline constexpr size_t kAdvances = kHeaderSize;
inline constexpr unsigned kLeftmostBit = 0x80;

}  // namespace gfxkit::font

#pragma once
// The one in-memory picture every converter holds: 8-bit indices, rows bottom row first.
#include <cstdint>
#include <vector>

#include "common/palette.h"

namespace gfx {

struct Picture {
  uint16_t width = 0;
  uint16_t height = 0;
  Palette palette;
  std::vector<uint8_t> pixels;  // width x height, memory row 0 = bottom row of the image

  // Sizes the pixel buffer for the current width and height (after checkMemory accepted it).
  void allocate() { pixels.assign(size_t(width) * height, 0); }
  uint8_t* row(unsigned memoryRow) { return pixels.data() + size_t(memoryRow) * width; }
  const uint8_t* row(unsigned memoryRow) const { return pixels.data() + size_t(memoryRow) * width; }
  // Image row y counted from the top.
  uint8_t* topRow(unsigned y) { return row(height - 1u - y); }
  const uint8_t* topRow(unsigned y) const { return row(height - 1u - y); }
};

// Copies column x, bottom pixel first, into buffer (height bytes).
void extractColumn(const Picture& picture, unsigned x, uint8_t* buffer);

}  // namespace gfx

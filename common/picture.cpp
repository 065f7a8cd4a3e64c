#include "common/picture.h"

namespace gfx {

void extractColumn(const Picture& picture, unsigned x, uint8_t* buffer) {
  const uint8_t* p = picture.pixels.data() + x;
  const size_t w = picture.width;
  for (unsigned y = 0; y < picture.height; ++y, p += w) buffer[y] = *p;
}

}  // namespace gfx

#include "common/cell.h"

#include "common/bytes.h"

namespace gfx {

CellHeader CellHeader::parse(const uint8_t* b) {
  CellHeader h;
  h.width = load32(b + kOffWidth);
  h.height = load32(b + kOffHeight);
  h.compressed = load32(b + kOffCompressed);
  h.dataSize = load32(b + kOffDataSize);
  return h;
}

void CellHeader::store(uint8_t* b) const {
  for (size_t i = 0; i < kSize; ++i) b[i] = 0;
  store32(b + kOffWidth, width);
  store32(b + kOffHeight, height);
  store32(b + kOffCompressed, compressed);
  store32(b + kOffDataSize, dataSize);
}

}  // namespace gfx

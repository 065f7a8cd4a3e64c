// The column coder on arbitrary bytes (coding must decode back), and the cell decoder on bytes
// whose first 24 are taken as the cell header.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/cell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::vector<uint8_t> column(gfx::kColumnDecodeLimit + 127);
    gfx::decodeColumn(data, size, column.data(), column.size());
    size_t n = std::min(size, gfx::kColumnDecodeLimit);
    std::vector<uint8_t> coded(gfx::maxCodedColumn(n));
    size_t codedSize = gfx::encodeColumn(data, n, coded.data());
    if (codedSize > coded.size()) std::abort();
    long produced = gfx::decodeColumn(coded.data(), codedSize, column.data(), column.size());
    if (produced != long(n) || std::memcmp(column.data(), data, n) != 0) std::abort();
  }
  gfx::SpanSource source({data, size});
  gfx::CellHeader header;
  if (!gfx::readCellHeader(source, 0, header).ok()) return 0;
  if (!gfx::checkCellBody(source, 0, header).ok()) return 0;
  gfx::Picture picture;
  if (!gfx::sizePicture(picture, uint16_t(header.width), uint16_t(header.height), {size_t(1) << 18}).ok())
    return 0;
  (void)gfx::decodeCellBody(source, header, 0, picture);
  if (picture.pixels.size() != size_t(picture.width) * picture.height) std::abort();
  return 0;
}

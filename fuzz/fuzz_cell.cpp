// The column coder on arbitrary bytes (coding must decode back), and the cell decoder on bytes
// whose first 24 are taken as the cell header.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gfxkit/formats/cell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::vector<uint8_t> column(gfxkit::kColumnDecodeLimit + 127);
    // The result is dropped because arbitrary bytes need not be a valid column; this call only
    // exercises the decoder.
    gfxkit::decodeColumn(data, size, column.data(), column.size());
    // Longer inputs are cut to the limit, so the decoded copy always fits in column.
    size_t n = std::min(size, gfxkit::kColumnDecodeLimit);
    std::vector<uint8_t> coded(gfxkit::maxCodedColumn(n));
    size_t codedSize = gfxkit::encodeColumn(data, n, coded.data());
    if (codedSize > coded.size()) std::abort();
    long produced = gfxkit::decodeColumn(coded.data(), codedSize, column.data(), column.size());
    // The length is compared first: column still holds output from the first decode, which memcmp
    // alone could mistake for a match.
    if (produced != long(n) || std::memcmp(column.data(), data, n) != 0) std::abort();
  }
  gfxkit::SpanSource source({data, size});
  gfxkit::CellHeader header;
  if (!gfxkit::readCellHeader(source, 0, header).ok()) return 0;
  if (!gfxkit::checkCellBody(source, 0, header).ok()) return 0;
  gfxkit::Picture picture;
  if (!gfxkit::sizePicture(picture, uint16_t(header.width), uint16_t(header.height), {size_t(1) << 18}).ok())
    return 0;
  (void)gfxkit::decodeCellBody(source, header, 0, picture);
  // The body's result is ignored above, so this must hold even when decoding fails partway.
  if (picture.pixels.size() != size_t(picture.width) * picture.height) std::abort();
  return 0;
}

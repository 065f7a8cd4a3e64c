// The column coder on arbitrary bytes (coding must decode back), and readCell on a file whose
// first 24 bytes are taken as the cell header.
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

#include "common/cell.h"
#include "fuzzkit.h"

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
  if (size < gfx::CellHeader::kSize) return 0;

  fuzzkit::clearScratch();
  fuzzkit::writeInput("cell.dat", data, size);
  std::ostream discard(nullptr);
  gfx::ToolContext ctx(discard, fuzzkit::scratchDir());
  gfx::DataFile file;
  if (gfx::openInput(ctx, file, "CELL.DAT", "") != gfx::kOk) return 0;
  gfx::CellHeader header = gfx::CellHeader::parse(data);
  gfx::Picture picture;
  picture.width = uint16_t(header.width);
  picture.height = uint16_t(header.height);
  if (size_t(picture.width) * picture.height > (size_t(1) << 18)) return 0;  // the caller's memory check
  picture.allocate();
  gfx::seekTo(file, gfx::CellHeader::kSize);
  (void)gfx::readCell(ctx, file, size, header, 0, picture);
  gfx::takeIoError(ctx);
  return 0;
}

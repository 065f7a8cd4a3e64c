/*
 * Writes the placement header and then the cell directly after it, which is what makes the stored
 * offset of 32 correct.
 */
#include "gfxkit/formats/cell.h"
#include "gfxkit/formats/fme.h"
#include "lib/core/bytes.h"
#include "lib/formats/fme/layout.h"

namespace gfxkit {

void encodeFme(ByteSink& sink, const Picture& picture, const FmeParams& params) {
  uint8_t header[fme::kHeaderSize] = {};
  // Negative shifts are stored in two's complement, so -5 goes out as 0xFFFFFFFB and load32s
  // restores it.
  store32(header + fme::kOffXShift, uint32_t(params.xshift));
  store32(header + fme::kOffYShift, uint32_t(params.yshift));
  store32(header + fme::kOffFlip, uint32_t(params.flip));
  store32(header + fme::kOffCellOffset, fme::kCellOffset);
  sink.write(header, sizeof header);
  encodeCell(sink, picture, params.compressed);
}

}  // namespace gfxkit

/*
 * Reads the placement header, follows its offset to the cell, and decodes that cell into the
 * caller's picture. The order matters: the size is checked against the limits and the cell body
 * against the source before sizePicture makes room and decodeCellBody fills it. The first failing
 * step ends the decode.
 */
#include "gfxkit/formats/cell.h"
#include "gfxkit/formats/fme.h"
#include "lib/core/bytes.h"
#include "lib/formats/fme/layout.h"

namespace gfxkit {

CodecResult decodeFme(ByteSource& source, const DecodeLimits& limits, Picture& picture, FmeInfo& info) {
  // Every size in the headers is held against the file before it is used to seek or allocate.
  uint8_t header[fme::kHeaderSize];
  if (source.size() < sizeof header || source.read(0, header) != sizeof header)
    return CodecResult::fail(CodecError::ReadFault);
  const uint64_t cellStart = load32(header + fme::kOffCellOffset);
  CellHeader cell;
  CodecResult result = readCellHeader(source, cellStart, cell);
  if (!result.ok()) return result;

  // Filled before the size and body checks, so info may hold values although the call fails later.
  info.compressed = cell.compressed;
  info.xshift = load32s(header + fme::kOffXShift);
  info.yshift = load32s(header + fme::kOffYShift);
  info.flip = load32s(header + fme::kOffFlip);

  const uint16_t width = uint16_t(cell.width), height = uint16_t(cell.height);
  result = checkPictureSize(width, height, limits);
  if (!result.ok()) return result;
  result = checkCellBody(source, cellStart, cell);
  if (!result.ok()) return result;
  result = sizePicture(picture, width, height, limits);
  if (!result.ok()) return result;
  return decodeCellBody(source, cell, cellStart, picture);
}

}  // namespace gfxkit

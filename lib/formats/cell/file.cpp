/*
 * Turns the bytes of one sprite cell into a picture with its compression flag, and back. Decoding
 * goes through header, body check, sizing and pixels, and returns at the first failure with what
 * was filled in so far. Encoding asks cellFault first, so a cell with a fault writes nothing to
 * the sink.
 */
#include "gfxkit/formats/cell.h"
#include "lib/core/faults.h"

namespace gfxkit {

Decoded<Cell> decodeCell(std::span<const uint8_t> bytes, uint64_t offset, const DecodeLimits& limits) {
  Decoded<Cell> cell;
  SpanSource source(bytes);
  CellHeader header;
  cell.result = readCellHeader(source, offset, header);
  if (!cell.ok()) return cell;
  cell->compressed = header.compressed;
  cell->picture.palette = defaultPalette();
  cell.result = checkCellBody(source, offset, header);
  if (!cell.ok()) return cell;
  cell.result = sizePicture(cell->picture, uint16_t(header.width), uint16_t(header.height), limits);
  // A picture of no pixels has no body to decode; result stays as sizePicture gave it.
  if (!cell.ok() || cell->picture.pixels.empty()) return cell;
  cell.result = decodeCellBody(source, header, offset, cell->picture);
  return cell;
}

std::string_view cellFault(const Cell& cell) {
  const std::string_view fault = indexedPictureFault(cell.picture);
  if (!fault.empty()) return fault;
  if (maxCellBytes(cell.picture.width, cell.picture.height, cell.compressed) > kMostOffsetBytes)
    return kTooLargeForOffsets;
  return {};
}

bool encodeCell(ByteSink& sink, const Cell& cell) {
  if (!cellFault(cell).empty()) return false;
  encodeCell(sink, cell.picture, cell.compressed);
  return true;
}

std::vector<uint8_t> encodeCell(const Cell& cell) {
  VectorSink sink;
  if (!encodeCell(sink, cell)) return {};
  return sink.take();
}

}  // namespace gfxkit

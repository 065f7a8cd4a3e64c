#include <array>

#include "gfxkit/formats/cell.h"
#include "gfxkit/formats/wax.h"
#include "lib/core/bytes.h"
#include "lib/formats/wax/layout.h"

namespace gfxkit {

bool readWaxRecord(ByteSource& source, uint32_t offset, uint8_t* buffer, size_t count) {
  if (uint64_t(offset) + count > source.size()) return false;
  return source.read(offset, {buffer, count}) == count && !source.failed();
}

namespace {

// Adds the 32 offsets of a slot table to a list.
void addSlots(OffsetList& list, const uint8_t* slots) {
  for (size_t j = 0; j < wax::kSlots; ++j) list.add(load32(slots + 4 * j));
}

}  // namespace

CodecResult collectWaxObjects(ByteSource& source, WaxObjects& o) {
  o = WaxObjects{};
  const CodecResult fault = CodecResult::fail(CodecError::ReadFault);
  std::array<uint8_t, wax::kHeaderSize> header;
  if (!readWaxRecord(source, 0, header.data(), header.size())) return fault;
  addSlots(o.entries, &header[wax::kOffEntryOffsets]);
  // Each list grows while the next kind is collected from it, so walk by index.
  for (size_t k = 0; k < o.entries.size(); ++k) {
    std::array<uint8_t, wax::kEntrySize> rec;
    if (!readWaxRecord(source, o.entries[k], rec.data(), rec.size())) return fault;
    addSlots(o.seqs, &rec[wax::kOffSeqOffsets]);
  }
  for (size_t k = 0; k < o.seqs.size(); ++k) {
    std::array<uint8_t, wax::kSequenceSize> rec;
    if (!readWaxRecord(source, o.seqs[k], rec.data(), rec.size())) return fault;
    addSlots(o.frames, &rec[wax::kOffFrameOffsets]);
  }
  for (size_t k = 0; k < o.frames.size(); ++k) {
    std::array<uint8_t, wax::kFrameSize> rec;
    if (!readWaxRecord(source, o.frames[k], rec.data(), rec.size())) return fault;
    o.cells.add(load32(&rec[wax::kOffCellOffset]));
  }
  o.cellInfo.reserve(o.cells.size());
  for (size_t k = 0; k < o.cells.size(); ++k) {
    std::array<uint8_t, CellHeader::kSize> rec;
    if (!readWaxRecord(source, o.cells[k], rec.data(), rec.size())) return fault;
    CellHeader h = CellHeader::parse(rec.data());
    o.cellInfo.push_back({uint16_t(h.width), uint16_t(h.height), h.compressed});
  }
  return {};
}

CodecResult decodeWaxCell(ByteSource& source, uint32_t offset, const DecodeLimits& limits, Picture& picture) {
  CellHeader h;
  CodecResult result = readCellHeader(source, offset, h);
  if (!result.ok()) return result;
  // A cell whose pixels or column table would run past the end of the file is cut short.
  result = checkCellBody(source, offset, h);
  if (!result.ok()) return result;
  result = sizePicture(picture, uint16_t(h.width), uint16_t(h.height), limits);
  if (!result.ok()) return result;
  if (picture.pixels.empty()) return result;  // no columns or empty ones: nothing to read
  return decodeCellBody(source, h, offset, picture);
}

}  // namespace gfxkit

/*
 * Turns a WaxBlock's entries, sequences and frames into the fixed-size records that precede the
 * cells of a WAX. Tags are resolved through the block's maps to record indexes, and those become
 * absolute offsets. The first tag without a record ends the work and is returned with its kind.
 * Cell pixels are not written here.
 */
#include "gfxkit/formats/wax.h"
#include "lib/core/bytes.h"
#include "lib/formats/cell/layout.h"
#include "lib/formats/wax/layout.h"

namespace gfxkit {

uint32_t firstCellOffset(const WaxBlock& b) {
  return wax::firstCell(uint32_t(b.entries.size()), uint32_t(b.seqs.size()), uint32_t(b.frames.size()));
}

WaxReference encodeWaxRecords(const WaxBlock& b, std::vector<uint8_t>& out) {
  const uint32_t entries = uint32_t(b.entries.size()), seqs = uint32_t(b.seqs.size()),
                 frames = uint32_t(b.frames.size());
  const uint32_t S = wax::firstSequence(entries), F = wax::firstFrame(entries, seqs);
  // Drops whatever out held. The zero fill also supplies every field that no store below touches.
  out.assign(firstCellOffset(b), 0);

  store32(&out[wax::kOffVersion], wax::kVersion);
  store32(&out[wax::kOffSeqCount], seqs);
  store32(&out[wax::kOffFrameCount], frames);
  store32(&out[wax::kOffCellCount], uint32_t(b.cells.size()));
  for (uint32_t k = 0; k < entries; ++k) store32(&out[wax::kOffEntryOffsets + 4 * k], wax::entryPos(k));

  for (uint32_t k = 0; k < entries; ++k) {
    const WaxesEntryDef& e = b.entries[k];
    uint8_t* rec = &out[wax::entryPos(k)];
    store32(rec + wax::kOffWw, uint32_t(e.ww));
    store32(rec + wax::kOffWh, uint32_t(e.wh));
    store32(rec + wax::kOffFr, e.fr);
    for (size_t j = 0; j < wax::kSlots; ++j) {
      const uint8_t index = b.seqMap.index[e.seqTags[j]];
      // Unlike frame slots, a sequence slot cannot be empty: each one must resolve. On this return
      // out stays partly filled.
      if (index == kNoTag) return {WaxReference::NoSeq, e.seqTags[j]};
      store32(rec + wax::kOffSeqOffsets + 4 * j, S + uint32_t(wax::kSequenceSize) * index);
    }
  }

  for (uint32_t k = 0; k < seqs; ++k) {
    uint8_t* rec = &out[S + wax::kSequenceSize * k];
    for (size_t j = 0; j < wax::kSlots; ++j) {
      const uint8_t tag = b.seqs[k].frameTags[j];
      // An unused slot keeps offset 0 from the fill.
      if (tag == kNoTag) continue;
      const uint8_t index = b.frameMap.index[tag];
      if (index == kNoTag) return {WaxReference::NoFrame, tag};
      // Index 2, for example, gives F + 2 * kFrameSize.
      store32(rec + wax::kOffFrameOffsets + 4 * j, F + uint32_t(wax::kFrameSize) * index);
    }
  }

  for (uint32_t k = 0; k < frames; ++k) {
    const FrameDef& f = b.frames[k];
    const uint8_t index = b.cellMap.index[f.cellTag];
    if (index == kNoTag) return {WaxReference::NoCell, f.cellTag};
    const CellDef& c = b.cells[index];
    uint8_t* rec = &out[F + wax::kFrameSize * k];
    // A frame without its own position takes one derived from its cell's size.
    const int32_t x = f.haveX ? f.x : cell::defaultX(c.width);
    const int32_t y = f.haveY ? f.y : cell::defaultY(c.height);
    store32(rec + wax::kOffX, uint32_t(x));
    store32(rec + wax::kOffY, uint32_t(y));
    store32(rec + wax::kOffFlip, uint32_t(f.flip));
    // Copied as it stands, so cell offsets must be final before this call.
    store32(rec + wax::kOffCellOffset, c.offset);
  }
  return {};
}

}  // namespace gfxkit

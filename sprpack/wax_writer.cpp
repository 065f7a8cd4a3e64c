// The WAX writer: cells while the CELLS section is read, the records in front of them after it.
#include <vector>

#include "common/bmp.h"
#include "common/bytes.h"
#include "common/cell.h"
#include "common/formats/wax.h"
#include "common/pcx.h"
#include "common/script.h"
#include "sprpack/sprpack.h"

namespace gfx {

// Writes the cell at the output's current position, which must already lie behind the room that
// writeWaxRecords fills later from offset 0. The index must name an existing element of
// block.cells.
Status packWaxCell(SpritePackerContext& ctx, const CellSource& source, size_t index) {
  DataFile in;
  if (openInput(ctx, in, source.fileName, source.pcx ? ".pcx" : ".bmp") != kOk) {
    reportLine(ctx);
    return kFail;
  }
  Status read = source.pcx ? readPcx(ctx, in, ctx.picture) : readBmp(ctx, in, ctx.picture);
  in.close();
  if (read != kOk) {
    reportLine(ctx);
    return kFail;
  }
  CellDef& cell = ctx.block.cells[index];
  cell.width = ctx.picture.width;
  cell.height = ctx.picture.height;
  cell.compressed = source.compressed;
  // Taken before writeCell moves the position; writeWaxRecords copies it into the frames that use
  // this cell.
  cell.offset = uint32_t(positionOf(ctx.output));
  if (source.convert) convertPicture(ctx, ctx.picture, ctx.block.target, source.settings);
  // The blanks wipe the tail of a longer name shown before, as these messages are written over one
  // another on one line.
  ctx.console.text("Writing " + source.fileName + "       ");
  ctx.console.returnToLineStart();
  writeCell(ctx, ctx.output, ctx.picture, source.compressed);
  if (takeIoError(ctx) != 0) {
    reportFileError(ctx, "Write fault", ctx.output);
    reportLine(ctx);
    return kFail;
  }
  return kOk;
}

// Builds everything in front of the cells in memory and writes it at once, so an unknown tag
// returns before this method touches the file. It must run after the last packWaxCell: it needs
// the cells' sizes and offsets, and the record counts must be those the room was reserved for.
Status writeWaxRecords(SpritePackerContext& ctx) {
  ctx.console.line("Creating references...");
  const WaxBlock& b = ctx.block;
  const uint32_t entries = uint32_t(b.entries.size()), seqs = uint32_t(b.seqs.size()),
                 frames = uint32_t(b.frames.size());
  const uint32_t S = wax::firstSequence(entries), F = wax::firstFrame(entries, seqs);
  // Filled with 0, so a frame slot skipped below for having no tag reads as empty.
  std::vector<uint8_t> out(wax::firstCell(entries, seqs, frames), 0);

  store32(&out[wax::kOffVersion], wax::kVersion);
  store32(&out[wax::kOffSeqCount], seqs);
  store32(&out[wax::kOffFrameCount], frames);
  store32(&out[wax::kOffCellCount], uint32_t(b.cells.size()));
  for (uint32_t k = 0; k < entries; ++k)
    store32(&out[wax::kOffEntryOffsets + 4 * k], wax::entryPos(k));

  for (uint32_t k = 0; k < entries; ++k) {
    const WaxesEntryDef& e = b.entries[k];
    uint8_t* rec = &out[wax::entryPos(k)];
    store32(rec + wax::kOffWw, uint32_t(e.ww));
    store32(rec + wax::kOffWh, uint32_t(e.wh));
    store32(rec + wax::kOffFr, e.fr);
    // An entry needs a sequence in each of its slots; none may stay empty as in the sequences
    // below.
    for (size_t j = 0; j < wax::kSlots; ++j) {
      uint8_t index = b.seqMap.index[e.seqTags[j]];
      if (index == kNoTag) {
        ctx.console.line("No SEQ with tag " + std::to_string(e.seqTags[j]));
        return kFail;
      }
      // A tag becomes an index in makefile order and then an offset: index 2 gives S plus two
      // sequence sizes.
      store32(rec + wax::kOffSeqOffsets + 4 * j, S + uint32_t(wax::kSequenceSize) * index);
    }
  }

  for (uint32_t k = 0; k < seqs; ++k) {
    uint8_t* rec = &out[S + wax::kSequenceSize * k];
    for (size_t j = 0; j < wax::kSlots; ++j) {
      uint8_t tag = b.seqs[k].frameTags[j];
      if (tag == kNoTag) continue;
      uint8_t index = b.frameMap.index[tag];
      if (index == kNoTag) {
        ctx.console.line("No FRAME with tag " + std::to_string(tag));
        return kFail;
      }
      store32(rec + wax::kOffFrameOffsets + 4 * j, F + uint32_t(wax::kFrameSize) * index);
    }
  }

  for (uint32_t k = 0; k < frames; ++k) {
    const FrameDef& f = b.frames[k];
    uint8_t index = b.cellMap.index[f.cellTag];
    if (index == kNoTag) {
      ctx.console.line("No Cell with tag " + std::to_string(f.cellTag));
      return kFail;
    }
    const CellDef& cell = b.cells[index];
    uint8_t* rec = &out[F + wax::kFrameSize * k];
    // Only the value for "not given", -32767, takes the default from the cell's size; a shift of 0
    // stays 0.
    int32_t x = f.x == kShiftNotGiven ? wax::defaultX(cell.width) : f.x;
    int32_t y = f.y == kShiftNotGiven ? wax::defaultY(cell.height) : f.y;
    // A negative shift is stored in two's complement: -5 becomes 0xFFFFFFFB.
    store32(rec + wax::kOffX, uint32_t(x));
    store32(rec + wax::kOffY, uint32_t(y));
    store32(rec + wax::kOffFlip, f.flip);
    store32(rec + wax::kOffCellOffset, cell.offset);
  }

  seekTo(ctx, ctx.output, 0);
  writeChecked(ctx, ctx.output, out.data(), out.size());
  if (takeIoError(ctx) != 0) {
    reportFileError(ctx, "Write fault", ctx.output);
    return kFail;
  }
  return kOk;
}

}  // namespace gfx

// The WAX block's output: cells while the CELLS section is read, the records in front of them
// after it.
#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/palette_file.h"
#include "cli/picture_io.h"
#include "cli/report.h"
#include "cli/script.h"
#include "cli/sprite_pack/sprpack.h"
#include "gfxkit/formats/cell.h"

namespace gfxkit {

Status packWaxCell(SpritePackerContext& ctx, WaxJob& job, const CellSource& source, size_t index) {
  const PictureFormat& format = source.format ? *source.format : pictureFormat(PictureType::Bmp);
  DataFile in;
  if (openInput(ctx, in, source.fileName, format.extension) != kOk) {
    reportLine(ctx);
    return kFail;
  }
  Picture picture;
  const Status read = readPicture(ctx, in, picture, format);
  (void)in.close();
  if (read != kOk) {
    reportLine(ctx);
    return kFail;
  }
  // A true-colour cell is mapped like any converted cell (PAL=), to the block's palette; with
  // no PAL= there is nothing to map it to.
  if (picture.trueColour && !source.convert) {
    // The DOS console gave the line number a line of its own; the default one puts it on the
    // error's line.
    if (ctx.dos())
      reportTrueColourWithoutPalette(ctx, in);
    else
      reportFileErrorOpen(ctx, msg::kTrueColourNoPalette, in);
    reportLine(ctx);
    return kFail;
  }
  CellDef& cell = job.block.cells[index];
  cell.width = picture.width;
  cell.height = picture.height;
  cell.compressed = uint32_t(source.compressed);
  cell.offset = uint32_t(positionOf(job.output));
  if (source.convert) convertPicture(ctx, picture, job.block.target, source.settings);
  warnCellForm(ctx, uint32_t(source.compressed), picture.height, fileNameOf(in));
  ctx.console.text(std::string(msg::kWriting) + (ctx.dos() ? source.fileName : fileNameOf(in)) + "       ");
  ctx.console.returnToLineStart();
  encodeCell(job.output, picture, uint32_t(source.compressed));
  if (checkWrite(ctx, job.output) != kOk) {
    reportLine(ctx);
    return kFail;
  }
  return kOk;
}

void warnWaxEntrySizes(SpritePackerContext& ctx, std::span<const WaxEntrySize> sizes,
                       const std::string& name) {
  if (sizes.empty()) reportFileWarning(ctx, "WAXES 0: the game finds no sprite", name);
  bool zero = false, differ = false;
  for (const WaxEntrySize& e : sizes) {
    zero = zero || e.ww == 0 || e.wh == 0;
    differ = differ || e.ww != sizes[0].ww || e.wh != sizes[0].wh;
  }
  if (zero) reportFileWarning(ctx, "WW=0 or WH=0: the game divides by them", name);
  if (differ)
    reportFileWarning(ctx, "WW and WH differ between entries: the game takes entry 0's for all", name);
}

Status writeWaxRecords(SpritePackerContext& ctx, WaxJob& job) {
  ctx.console.line("Creating references...");
  std::vector<uint8_t> records;
  const WaxReference reference = encodeWaxRecords(job.block, records);
  switch (reference.kind) {
    case WaxReference::Resolved:
      break;
    case WaxReference::NoSeq:
      ctx.console.error("No SEQ with tag " + std::to_string(reference.tag));
      return kFail;
    case WaxReference::NoFrame:
      ctx.console.error("No FRAME with tag " + std::to_string(reference.tag));
      return kFail;
    case WaxReference::NoCell:
      ctx.console.error("No Cell with tag " + std::to_string(reference.tag));
      return kFail;
  }
  // Sprites the game cannot show as meant; the file is written all the same.
  const WaxBlock& b = job.block;
  const std::string name = fileNameOf(job.output);
  std::vector<WaxEntrySize> sizes;
  for (const WaxesEntryDef& e : b.entries) sizes.push_back({e.ww, e.wh});
  warnWaxEntrySizes(ctx, sizes, name);
  // The game keeps 16 bits of a frame's place, as of every shift.
  for (size_t i = 0; i < b.frames.size(); ++i)
    for (const GameWarning& w : shiftWarnings(b.frames[i].x, b.frames[i].y))
      reportFileWarning(ctx, "Frame " + std::to_string(i) + ": " + w.text, name);
  job.output.patch(0, records);
  return checkWrite(ctx, job.output);
}

}  // namespace gfxkit

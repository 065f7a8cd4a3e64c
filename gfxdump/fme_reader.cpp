/*
 * Decodes an FME file into a picture and its shifts, then previews it, saves it and writes the
 * makefile lines for it. unpackFme drives the flow: readFme fills ctx.picture and a local FmeInfo,
 * the palette is loaded next, and the picture is saved before the makefile, which needs the name
 * that saving returns. Read errors stay pending in the context until takeIoError collects them, so
 * one test after the cell is decoded covers the earlier reads.
 */
#include "gfxdump/fme_reader.h"

#include <string>

#include "common/bytes.h"
#include "common/cell.h"
#include "common/formats/fme.h"
#include "common/text.h"
#include "gfxdump/dumper.h"

namespace gfx {

namespace {

Status readFault(ToolContext& ctx, const DataFile& file) {
  takeIoError(ctx);  // whatever is pending belongs to this fault
  reportFileError(ctx, "Read fault", file);
  return kFail;
}

Status readFmeParts(ToolContext& ctx, DataFile& file, Picture& picture, FmeInfo& info) {
  // Every size in the headers is held against the file before it is used to seek or allocate.
  const uint64_t fileSize = sizeOf(file);
  uint8_t header[fme::kHeaderSize];
  if (fileSize < sizeof header) return readFault(ctx, file);
  seekTo(ctx, file, 0);
  readChecked(ctx, file, header, sizeof header);
  const uint64_t cellStart = load32(header + fme::kOffCellOffset);
  // The sum is taken in 64 bits, so an offset near the 32-bit limit cannot wrap round and pass.
  if (cellStart + CellHeader::kSize > fileSize) return readFault(ctx, file);
  seekTo(ctx, file, cellStart);
  uint8_t cellBytes[CellHeader::kSize];
  readChecked(ctx, file, cellBytes, sizeof cellBytes);
  const CellHeader cell = CellHeader::parse(cellBytes);

  info.compressed = cell.compressed != 0 ? 1 : 0;
  info.xshift = load32s(header + fme::kOffXShift);
  info.yshift = load32s(header + fme::kOffYShift);

  picture.width = uint16_t(cell.width);
  picture.height = uint16_t(cell.height);
  if (checkMemory(ctx, picture.width, picture.height, file) != kOk) return kFail;
  // Comes before allocate, so a short file that claims a large picture is refused without claiming
  // its memory.
  if (cellStart + CellHeader::kSize + cellBodyMinimum(cell, picture.width, picture.height) > fileSize)
    return readFault(ctx, file);
  picture.allocate();
  if (readCell(ctx, file, fileSize, cell, cellStart, picture) != kOk) return kFail;
  if (takeIoError(ctx) != 0) {
    reportFileError(ctx, "Read fault", file);
    return kFail;
  }
  return kOk;
}

}  // namespace

Status readFme(ToolContext& ctx, DataFile& file, Picture& picture, FmeInfo& info) {
  if (readFmeParts(ctx, file, picture, info) == kOk) return kOk;
  takeIoError(ctx);  // a refused file leaves nothing pending for the next reader
  return kFail;
}

namespace {

// Shifts are left out when they equal what the size implies: a 64 x 50 picture with shifts -32 and
// -50 gives no text, but with -32 and -40 it gives " -32 -40". X is written whenever Y is, because
// the two are told apart by position. Widening to 64 bits keeps the negation of the lowest int32_t
// from overflowing.
std::string shiftsText(const FmeInfo& info, const Picture& picture) {
  const bool writeY = -int64_t(info.yshift) != picture.height;
  const bool writeX = writeY || -2 * int64_t(info.xshift) != picture.width;
  std::string text;
  if (writeX) text += " " + std::to_string(info.xshift);
  if (writeY) text += " " + std::to_string(info.yshift);
  return text;
}

}  // namespace

FlowEnd unpackFme(DumperContext& ctx) {
  if (openInput(ctx, ctx.input, ctx.command.file(1), ".fme") != kOk) return FlowEnd::Done;
  FmeInfo info;
  if (readFme(ctx, ctx.input, ctx.picture, info) != kOk) return FlowEnd::Done;
  closeFile(ctx, ctx.input);

  loadPictureOutputPalette(ctx, ".pal");
  // Shown before the picture file is created, so that ending the program from the preview
  // leaves no empty picture behind.
  if (showIfWanted(ctx) == FlowEnd::EndProgram) return FlowEnd::EndProgram;
  std::string pictureName;
  if (saveFlowPicture(ctx, pictureName) != kOk) return FlowEnd::Done;

  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, "", true);
    writeMakefileLine(ctx, "FRAME " + shortNameOf(ctx.command.file(1)) + shiftsText(info, ctx.picture));
    std::string line = shortNameOf(pictureName);
    if (info.compressed == 0) line += " /u ";
    line += " " + shortNameOf(ctx.paletteName);
    writeMakefileLine(ctx, line);
    writeMakefileLine(ctx, "");
  }
  return FlowEnd::Done;
}

}  // namespace gfx

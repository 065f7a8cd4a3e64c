/*
 * Writes a picture as an FME file: a header with the shifts, the flip and the cell's offset, then
 * one cell. The command line flow and the makefile's FRAME block each settle the parameters and
 * then share one writing function. They pass the picture and output through the context, so the
 * picture must be read before the default shifts are taken, and the output created before writing.
 */
#include "gfxpack/fme_writer.h"

#include <cstdio>
#include <string>

#include "common/bytes.h"
#include "common/cell.h"
#include "common/formats/fme.h"
#include "common/text.h"
#include "gfxpack/packer.h"

namespace gfx {

Status writeFmeFile(ToolContext& ctx, DataFile& file, const Picture& picture, const FmeParams& params) {
  ctx.console.text("Writing ");
  ctx.console.text(fileNameOf(file));
  ctx.console.text(":");
  ctx.console.line(params.compressed == 1 ? " Compressed" : " Uncompressed");

  // Zeroed first, so header bytes that none of the stores below cover go out as 0.
  uint8_t header[fme::kHeaderSize] = {};
  // A negative shift keeps its two's complement bits: -5 is stored as 0xFFFFFFFB.
  store32(header + fme::kOffXShift, uint32_t(params.xshift));
  store32(header + fme::kOffYShift, uint32_t(params.yshift));
  store32(header + fme::kOffFlip, uint32_t(params.flip));
  store32(header + fme::kOffCellOffset, fme::kCellOffset);
  writeChecked(ctx, file, header, sizeof header);
  writeCell(ctx, file, picture, params.compressed);
  // Buffered bytes that cannot be written would otherwise fail unseen when the file is closed.
  flushChecked(ctx, file);

  // The writes above are not tested one by one; this single test after the flush covers header,
  // cell and buffered bytes.
  if (takeIoError(ctx) != 0) {
    reportFileError(ctx, "Write fault", file);
    return kFail;
  }
  return kOk;
}

void packFme(PackerContext& ctx) {
  const ArgList& args = ctx.command;
  FmeParams params;
  params.compressed = args.has('U') ? 0 : 1;
  if (readInputPicture(ctx, args.file(1), true) != kOk) return;
  if (!args.file(3).empty()) {
    ctx.conversion.excludeTransparent = false;
    if (convertToPalette(ctx, args.file(3), ".pal") != kOk) return;
  }
  params.xshift = defaultXShift(ctx.picture);
  params.yshift = defaultYShift(ctx.picture);
  if (createOutput(ctx, ctx.output, args.file(2), ".fme") != kOk) return;
  // A file that was only partly written is deleted, not left behind.
  if (writeFmeFile(ctx, ctx.output, ctx.picture, params) != kOk) {
    deleteOutput(ctx, ctx.output);
    return;
  }
  closeFile(ctx, ctx.output);
}

namespace {

// A shift word of the FRAME line: absent leaves the default, a bad one is reported and
// leaves the default too.
bool readShift(PackerContext& ctx, const std::string& word, const char* what, int32_t& shift) {
  if (word.empty()) return false;
  ParsedInt n = parseInt(word);
  if (!n.ok()) {
    reportSyntax(ctx, std::string(what) + word);
    return false;
  }
  shift = n.value;
  return true;
}

}  // namespace

// The block counts as failed on entry, so every early return leaves it failed; only the last line
// clears the mark.
void runFrameBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args) {
  FmeParams params;
  bool haveX = readShift(ctx, args.file(3), "Bad xshift value: ", params.xshift);
  bool haveY = readShift(ctx, args.file(4), "Bad yshift value: ", params.yshift);
  if (createBlockOutput(ctx, args.file(2), ".fme") != kOk) return reportLine(ctx);

  ArgList picture;
  if (readPictureLine(ctx, makefile, picture) != kOk) return reportLine(ctx);
  params.compressed = picture.has('U') ? 0 : 1;
  // Taken after any palette conversion, and only for a shift the FRAME line did not set.
  if (!haveX) params.xshift = defaultXShift(ctx.picture);
  if (!haveY) params.yshift = defaultYShift(ctx.picture);
  if (writeFmeFile(ctx, ctx.output, ctx.picture, params) != kOk) return reportLine(ctx);
  ctx.blockFailed = false;
}

}  // namespace gfx

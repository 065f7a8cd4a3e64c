// FME sprite frames from the command line and the FRAME block.
#include <string>

#include "common/formats/cell.h"
#include "common/text.h"
#include "gfxpack/fme_writer.h"
#include "gfxpack/packer.h"

namespace gfx {

namespace {

// A shift word of the FRAME line: absent leaves the default, a bad one is reported and
// leaves the default too.
bool readShift(PackerContext& ctx, const std::string& word, const char* what, int32_t& shift) {
  // The result tells the caller whether shift was set. On false it works out a default from the
  // picture's size later, so a typed 0 still counts as given.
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

// The coder returns nothing, so a failed write shows only in the checkWrite at the end, which
// decides the status.
Status writeFmeFile(ToolContext& ctx, DataFile& file, const Picture& picture, const FmeParams& params) {
  ctx.console.text("Writing " + fileNameOf(file) + ":");
  ctx.console.line(params.compressed == 1 ? " Compressed" : " Uncompressed");
  encodeFme(file, picture, params);
  return checkWrite(ctx, file);
}

void packFme(PackerContext& ctx) {
  const ArgList& args = ctx.command;
  FmeParams params;
  params.compressed = args.has('U') ? 0 : 1;
  if (readInputPicture(ctx, args.file(1), true) != kOk) return;
  // convertToPalette reads this flag from ctx.conversion, so it has to be cleared first.
  if (!args.file(3).empty()) ctx.conversion.excludeTransparent = false;
  if (convertToPalette(ctx, args.file(3), ".pal") != kOk) return;
  params.xshift = cell::defaultX(ctx.picture.width);
  params.yshift = cell::defaultY(ctx.picture.height);
  // Created only after the picture is read and converted, so a bad input or palette ends the run
  // before the output is touched.
  if (createOutput(ctx, ctx.output, args.file(2), ".fme") != kOk) return;
  if (writeFmeFile(ctx, ctx.output, ctx.picture, params) != kOk) return deleteOutput(ctx, ctx.output);
  (void)closeOutput(ctx, ctx.output);
}

Status runFrameBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args) {
  FmeParams params;
  bool haveX = readShift(ctx, args.file(3), "Bad xshift value: ", params.xshift);
  bool haveY = readShift(ctx, args.file(4), "Bad yshift value: ", params.yshift);
  if (createBlockOutput(ctx, args.file(2), ".fme") != kOk) return failLine(ctx);

  ArgList picture;
  if (readPictureLine(ctx, makefile, picture) != kOk) return failLine(ctx);
  // U is taken from the picture's line, not from the FRAME line.
  params.compressed = picture.has('U') ? 0 : 1;
  // The defaults need the picture's size, known only now that its line is read; a shift given on
  // the FRAME line is kept.
  if (!haveX) params.xshift = cell::defaultX(ctx.picture.width);
  if (!haveY) params.yshift = cell::defaultY(ctx.picture.height);
  if (writeFmeFile(ctx, ctx.output, ctx.picture, params) != kOk) return failLine(ctx);
  return kOk;
}

}  // namespace gfx

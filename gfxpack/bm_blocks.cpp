// BM wall bitmaps: the single form from the command line and the SIMPLE block, the multiple
// form (animations and switches) from the ANIMATED and SWITCH blocks.
#include <string>

#include "common/formats/bm.h"
#include "common/text.h"
#include "gfxpack/bm_writer.h"
#include "gfxpack/packer.h"

namespace gfx {

namespace {

// Reads the next picture line of a block into ctx.picture, with the flags it gives the BM.
[[nodiscard]] Status readBmPictureLine(PackerContext& ctx, ScriptReader& makefile, BmWriteFlags& flags) {
  ArgList line;
  const Status status = readPictureLine(ctx, makefile, line);
  flags.transparent = line.has('T');
  return status;
}

// One complete single-form BM into the freshly created file, with its "Writing " line.
[[nodiscard]] Status writeBmFile(PackerContext& ctx, DataFile& file, const Picture& picture,
                                 const BmWriteFlags& flags) {
  ctx.console.text("Writing " + fileNameOf(file) + ":");
  ctx.console.line(flags.transparent ? " Transparent" : " Simple");
  encodeBm(file, picture, flags);
  return checkWrite(ctx, file);
}

}  // namespace

void packBm(PackerContext& ctx) {
  const ArgList& args = ctx.command;
  BmWriteFlags flags;
  flags.transparent = args.has('T');
  ctx.conversion.excludeTransparent = false;
  if (readInputPicture(ctx, args.files[0], true) != kOk) return;
  if (convertToPalette(ctx, args.files[2], ".pal") != kOk) return;
  if (createOutput(ctx, ctx.output, args.files[1], ".bm") != kOk) return;
  if (writeBmFile(ctx, ctx.output, ctx.picture, flags) != kOk) return deleteOutput(ctx, ctx.output);
  (void)closeOutput(ctx, ctx.output);
}

Status runSimpleBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args) {
  if (createBlockOutput(ctx, args.files[1], ".bm") != kOk) return failLine(ctx);
  BmWriteFlags flags;
  if (readBmPictureLine(ctx, makefile, flags) != kOk) return failLine(ctx);
  // Like every failing step of the block, a write fault is followed by the line reference.
  if (writeBmFile(ctx, ctx.output, ctx.picture, flags) != kOk) return failLine(ctx);
  return kOk;
}

Status runAnimatedBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args) {
  const std::string& countText = args.files[2];
  if (countText.empty()) {
    reportSyntax(ctx, "Empty number of frames ");
    return kFail;
  }
  ParsedInt count = parseInt(countText);
  if (!count.ok() || count.value > 255) {
    reportSyntax(ctx, "Bad number of frames: " + countText);
    return kFail;
  }
  // The rate is kept in 16 bits and stored in 8; a word that is no number counts as 0.
  const int16_t rate = args.files[3].empty() ? int16_t(5) : int16_t(parseInt(args.files[3]).value);
  const int16_t frames = int16_t(count.value);

  if (createBlockOutput(ctx, args.files[1], ".bm") != kOk) return failLine(ctx);
  DataFile& out = ctx.output;
  ctx.console.text("Writing " + fileNameOf(out) + ":");
  if (rate != 0)
    ctx.console.line(" Animated, " + std::to_string(frames) + " frames, framerate=" + std::to_string(rate));
  else
    ctx.console.line(" Switch");

  MultipleBmWriter writer(out, frames, uint8_t(rate));
  // A write fault is reported at once and ends the block: the file is lost anyway.
  if (checkWrite(ctx, out) != kOk) return kFail;
  for (int i = 0; i < frames; ++i) {
    BmWriteFlags flags;
    if (readBmPictureLine(ctx, makefile, flags) != kOk) return failLine(ctx);
    writer.add(ctx.picture, flags);
    if (checkWrite(ctx, out) != kOk) return kFail;
  }
  const uint64_t length = writer.finish();
  if (length > bm::kMultipleLimit) ctx.console.line("Warning! Multiple BM >64Kb - probably won't work");
  return checkWrite(ctx, out);
}

Status runSwitchBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args) {
  if (args.files[2].empty()) args.files[2] = "2";
  args.files[3] = "0";
  return runAnimatedBlock(ctx, makefile, args);
}

}  // namespace gfx

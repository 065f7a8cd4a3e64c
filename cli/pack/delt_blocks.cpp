// DELT pictures from the command line and the DELT block, and the ANIM block of DELT members.
#include <string>

#include "cli/messages.h"
#include "cli/names.h"
#include "cli/pack/packer.h"
#include "cli/picture_io.h"
#include "cli/report.h"
#include "gfxkit/formats/anim.h"
#include "gfxkit/formats/delt.h"

namespace gfxkit {

namespace {

// The next picture line of a DELT or ANIM block: its S switch, its picture into ctx.picture
// (ctx.input stays open) and its palette. Announces the picture with "Adding " when adding.
[[nodiscard]] Status readDeltPictureLine(PackerContext& ctx, ScriptReader& makefile, bool adding) {
  std::string line;
  readScriptLine(ctx, makefile, line, true);
  ArgList pictureLine;
  splitArgs(ctx, line, pictureLine);
  setLfdPaletteSettings(ctx, pictureLine.has('S'));
  if (adding) {
    if (openInput(ctx, ctx.input, pictureLine.file(1), pictureFormat(PictureType::Bmp).extension) != kOk)
      return kFail;
    ctx.console.text("Adding " + fileNameOf(ctx.input));
    if (readPicture(ctx, ctx.input, ctx.picture, pictureFormatFor(fileNameOf(ctx.input), ctx.inputFormat)) !=
        kOk)
      return kFail;
    (void)ctx.input.close();
    ctx.console.endLine();
  } else if (readInputPicture(ctx, pictureLine.file(1), false) != kOk) {
    return kFail;
  }
  if (convertToPalette(ctx, pictureLine.file(2), ".plt", ctx.conversion.backgroundIndex) != kOk) return kFail;
  return kOk;
}

}  // namespace

Status writeDelt(PackerContext& ctx, DataFile& file, const Picture& picture, const DataFile& source,
                 bool sizePrefix) {
  if (reportResult(ctx, checkDeltPicture(picture), source) != kOk) return kFail;
  if (sizePrefix)
    encodeAnimMember(file, picture, ctx.conversion.backgroundIndex);
  else
    encodeDelt(file, picture, ctx.conversion.backgroundIndex);
  return checkWrite(ctx, file);
}

void setLfdPaletteSettings(PackerContext& ctx, bool solidSwitch) {
  ctx.conversion.allowLight = true;
  ctx.conversion.solid = false;
  ctx.conversion.excludeTransparent = solidSwitch;
}

void packDelt(PackerContext& ctx) {
  const ArgList& args = ctx.command;
  setLfdPaletteSettings(ctx, args.has('S'));
  if (readInputPicture(ctx, args.file(1), false) != kOk) return;
  if (convertToPalette(ctx, args.file(3), ".plt", ctx.conversion.backgroundIndex) != kOk) return;
  // The picture's limits before the output is there at all.
  if (reportResult(ctx, checkDeltPicture(ctx.picture), ctx.input) != kOk) return;
  if (createOutput(ctx, ctx.output, args.file(2), ".dlt") != kOk) return;
  ctx.console.line(std::string(msg::kWriting) + fileNameOf(ctx.output));
  if (writeDelt(ctx, ctx.output, ctx.picture, ctx.input) != kOk)
    deleteOutput(ctx, ctx.output);
  else
    (void)closeOutput(ctx, ctx.output);
  (void)ctx.input.close();
}

Status runDeltBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args) {
  if (createBlockOutput(ctx, args.file(2), ".dlt") != kOk) return failLine(ctx);
  if (readDeltPictureLine(ctx, makefile, false) != kOk) return failLine(ctx);
  ctx.console.line(std::string(msg::kWriting) + fileNameOf(ctx.output));
  if (writeDelt(ctx, ctx.output, ctx.picture, ctx.input) != kOk) return failLine(ctx);
  return kOk;
}

Status runAnimBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args) {
  const ParsedInt parsed = parseInt(args.file(3));
  if (!parsed.ok()) {
    reportSyntax(ctx, "Invalid number: " + args.file(3));
    return kFail;
  }
  const int16_t count = int16_t(uint16_t(uint32_t(parsed.value)));

  if (createBlockOutput(ctx, args.file(2), ".anm") != kOk) return failLine(ctx);
  ctx.console.line(std::string(msg::kWriting) + fileNameOf(ctx.output));
  encodeAnimCount(ctx.output, count);

  // Each member: the DELT after its size field.
  for (int i = 0; i < count; ++i) {
    if (readDeltPictureLine(ctx, makefile, true) != kOk) return failLine(ctx);
    if (writeDelt(ctx, ctx.output, ctx.picture, ctx.input, true) != kOk) return failLine(ctx);
  }
  return checkWrite(ctx, ctx.output);
}

}  // namespace gfxkit

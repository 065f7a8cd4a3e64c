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

// The next picture line of a DELT or ANIM block: its picture, read from input (left open),
// converted with the line's S switch to its palette. Announces the picture with "Adding " when
// adding.
[[nodiscard]] Status readDeltPictureLine(PackerContext& ctx, ScriptReader& makefile, bool adding,
                                         DataFile& input, Picture& picture) {
  std::string line;
  if (!readMemberLine(ctx, makefile, line, false)) return kFail;
  ArgList pictureLine;
  splitArgs(ctx, line, pictureLine);
  const PaletteConversionSettings settings = lfdConversion(ctx.conversion, pictureLine.has('S'));
  if (adding) {
    if (openInput(ctx, input, pictureLine.file(1), pictureFormat(PictureType::Bmp).extension) != kOk)
      return kFail;
    ctx.console.text("Adding " + fileNameOf(input));
    if (readPicture(ctx, input, picture, pictureFormatFor(input.name(), ctx.inputFormat)) != kOk)
      return kFail;
    (void)input.close();
    ctx.console.endLine();
  } else if (readInputPicture(ctx, pictureLine.file(1), input, picture) != kOk) {
    return kFail;
  }
  return convertToPalette(ctx, picture, input, pictureLine.file(2), ".plt", settings,
                          settings.backgroundIndex);
}

}  // namespace

Status writeDelt(ToolContext& ctx, DataFile& file, const Picture& picture, const DataFile& source,
                 uint8_t background, bool sizePrefix) {
  if (reportResult(ctx, checkDeltPicture(picture), source) != kOk) return kFail;
  if (sizePrefix)
    encodeAnimMember(file, picture, background);
  else
    encodeDelt(file, picture, background);
  return checkWrite(ctx, file);
}

PaletteConversionSettings lfdConversion(const PaletteConversionSettings& run, bool solidSwitch) {
  PaletteConversionSettings settings = run;
  settings.allowLight = true;
  settings.solid = false;
  settings.excludeTransparent = solidSwitch;
  return settings;
}

void packDelt(PackerContext& ctx, const ArgList& args) {
  const PaletteConversionSettings settings = lfdConversion(ctx.conversion, args.has('S'));
  const uint8_t background = settings.backgroundIndex;
  Picture picture;
  DataFile input;
  if (readInputPicture(ctx, args.file(1), input, picture) != kOk) return;
  if (convertToPalette(ctx, picture, input, args.file(3), ".plt", settings, background) != kOk) return;
  // The picture's limits before the output is there at all.
  if (reportResult(ctx, checkDeltPicture(picture), input) != kOk) return;
  DataFile output;
  if (createOutput(ctx, output, args.file(2), ".dlt") != kOk) return;
  ctx.console.line(std::string(msg::kWriting) + fileNameOf(output));
  if (writeDelt(ctx, output, picture, input, background) != kOk)
    deleteOutput(ctx, output);
  else
    (void)closeOutput(ctx, output);
}

Status runDeltBlock(PackerContext& ctx, Block& block) {
  if (createBlockOutput(ctx, block, block.args.file(2), ".dlt") != kOk) return failLine(ctx);
  Picture picture;
  DataFile input;
  ctx.blockLines.expected = 1;
  if (readDeltPictureLine(ctx, block.makefile, false, input, picture) != kOk) return failLine(ctx);
  ctx.console.line(std::string(msg::kWriting) + fileNameOf(block.output));
  if (writeDelt(ctx, block.output, picture, input, ctx.conversion.backgroundIndex) != kOk)
    return failLine(ctx);
  return kOk;
}

Status runAnimBlock(PackerContext& ctx, Block& block) {
  const ArgList& args = block.args;
  const ParsedInt parsed = parseInt(args.file(3));
  // The game reads the count as signed: 0x8000 or more would be no ANIM at all.
  if (!parsed.ok() || parsed.value < 0 || parsed.value > INT16_MAX) {
    reportSyntax(ctx, "Invalid number: " + args.file(3));
    return kFail;
  }
  const int16_t count = int16_t(uint16_t(uint32_t(parsed.value)));

  if (createBlockOutput(ctx, block, args.file(2), ".anm") != kOk) return failLine(ctx);
  ctx.console.line(std::string(msg::kWriting) + fileNameOf(block.output));
  encodeAnimCount(block.output, count);

  // Each member: the DELT after its size field.
  Picture picture;
  DataFile input;
  ctx.blockLines.expected = size_t(count);
  for (int i = 0; i < count; ++i) {
    if (readDeltPictureLine(ctx, block.makefile, true, input, picture) != kOk) return failLine(ctx);
    if (writeDelt(ctx, block.output, picture, input, ctx.conversion.backgroundIndex, true) != kOk)
      return failLine(ctx);
  }
  return checkWrite(ctx, block.output);
}

}  // namespace gfxkit

#include <string>

#include "common/bytes.h"
#include "common/formats/anim.h"
#include "common/picture_io.h"
#include "common/text.h"
#include "gfxpack/delt_writer.h"
#include "gfxpack/packer.h"

namespace gfx {

namespace {

// One member: the DELT after its size field.
[[nodiscard]] Status writeAnimMember(PackerContext& ctx, ScriptReader& makefile) {
  std::string line;
  readScriptLine(ctx, makefile, line, true);
  ArgList pictureLine;
  splitArgs(ctx, line, pictureLine);
  setLfdPaletteSettings(ctx, pictureLine.has('S'));

  if (openInput(ctx, ctx.input, pictureLine.file(1), ".bmp") != kOk) return kFail;
  ctx.console.text("Adding " + fileNameOf(ctx.input));
  if (readPicture(ctx, ctx.input, ctx.picture, ctx.forcePcxInput) != kOk) return kFail;
  closeFile(ctx, ctx.input);
  ctx.console.endLine();
  if (!pictureLine.file(2).empty() && convertToPalette(ctx, pictureLine.file(2), ".plt") != kOk) return kFail;
  if (writeDelt(ctx, ctx.output, ctx.picture, ctx.input, true) != kOk) return kFail;
  return kOk;
}

}  // namespace

void runAnimBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args) {
  const ParsedInt parsed = parseInt(args.file(3));
  if (!parsed.ok()) return reportSyntax(ctx, "Invalid number: " + args.file(3));
  const int16_t count = int16_t(uint16_t(uint32_t(parsed.value)));

  if (createBlockOutput(ctx, args.file(2), ".anm") != kOk) return reportLine(ctx);
  ctx.console.line("Writing " + fileNameOf(ctx.output));
  uint8_t countField[anim::kCountSize];
  store16(countField, uint16_t(count));
  writeChecked(ctx, ctx.output, countField, sizeof countField);

  for (int i = 0; i < count; ++i)
    if (writeAnimMember(ctx, makefile) != kOk) return reportLine(ctx);

  if (takeIoError(ctx) != 0) {
    reportFileError(ctx, "Write fault", ctx.output);
    return;
  }
  ctx.blockFailed = false;
}

}  // namespace gfx

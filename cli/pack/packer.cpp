// What the packing flows and makefile blocks share: the block's output, its picture and palette.
#include "cli/pack/packer.h"

#include <string>

#include "cli/messages.h"
#include "cli/names.h"
#include "cli/palette_file.h"
#include "cli/picture_io.h"

namespace gfxkit {

Status finishBlockOutput(PackerContext& ctx) {
  (void)ctx.output.close();
  if (!ctx.output.failed()) return kOk;
  reportFileError(ctx, msg::kWriteFault, ctx.output);
  return kFail;
}

Status createBlockOutput(PackerContext& ctx, std::string_view name, std::string_view defaultExt) {
  if (createOutput(ctx, ctx.output, name, defaultExt) != kOk) return kFail;
  ctx.outputCreated = true;
  return kOk;
}

Status readInputPicture(PackerContext& ctx, std::string_view name, bool close) {
  if (openInput(ctx, ctx.input, name, pictureFormat(PictureType::Bmp).extension) != kOk) return kFail;
  Status status =
      readPicture(ctx, ctx.input, ctx.picture, pictureFormatFor(fileNameOf(ctx.input), ctx.inputFormat));
  if (close) (void)ctx.input.close();
  return status;
}

Status convertToPalette(PackerContext& ctx, std::string_view name, std::string_view defaultExt,
                        uint8_t transparent) {
  if (name.empty()) {
    if (!ctx.picture.trueColour) return kOk;
    reportTrueColourWithoutPalette(ctx, ctx.input);
    return kFail;
  }
  if (loadPalette(ctx, name, defaultExt, ctx.target, PaletteLoader::Packer) != kOk) return kFail;
  convertPicture(ctx, ctx.picture, ctx.target, ctx.conversion, transparent);
  return kOk;
}

Status readPictureLine(PackerContext& ctx, ScriptReader& makefile, ArgList& line) {
  std::string& text = ctx.pictureLine;
  readScriptLine(ctx, makefile, text, true);
  splitArgs(ctx, text, line);
  ctx.conversion.allowLight = line.has('L');
  ctx.conversion.solid = line.has('S');
  ctx.conversion.excludeTransparent = false;
  if (readInputPicture(ctx, line.file(1), true) != kOk) return kFail;
  if (convertToPalette(ctx, line.file(2), ".pal") != kOk) return kFail;
  return kOk;
}

}  // namespace gfxkit

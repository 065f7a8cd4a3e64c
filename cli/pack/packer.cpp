// What the packing flows and makefile blocks share: the block's output, its picture and palette.
#include "cli/pack/packer.h"

#include <string>

#include "cli/messages.h"
#include "cli/names.h"
#include "cli/palette_file.h"
#include "cli/picture_io.h"

namespace gfxkit {

Status createBlockOutput(PackerContext& ctx, Block& block, std::string_view name,
                         std::string_view defaultExt) {
  if (createOutput(ctx, block.output, name, defaultExt) != kOk) return kFail;
  // Set only once creation succeeded: runBlock closes or deletes the output by this flag, so a
  // failed creation leaves it nothing to delete.
  block.outputCreated = true;
  return kOk;
}

Status finishBlockOutput(PackerContext& ctx, Block& block) {
  (void)block.output.close();
  // Tested after the close, since a buffered write may fail only then. On kFail outputCreated is
  // still true, so runBlock deletes the file.
  if (!block.output.failed()) return kOk;
  reportFileError(ctx, msg::kWriteFault, block.output);
  return kFail;
}

Status readInputPicture(PackerContext& ctx, std::string_view name, DataFile& input, Picture& picture) {
  if (openInput(ctx, input, name, pictureFormat(PictureType::Bmp).extension) != kOk) return kFail;
  // The format goes by the name of the opened input, not the name as given, unless ctx.inputFormat
  // overrides it.
  return readPicture(ctx, input, picture, pictureFormatFor(input.name(), ctx.inputFormat));
}

Status convertToPalette(PackerContext& ctx, Picture& picture, const DataFile& input, std::string_view name,
                        std::string_view defaultExt, const PaletteConversionSettings& settings,
                        uint8_t transparent) {
  if (name.empty()) {
    if (!picture.trueColour) return kOk;
    reportTrueColourWithoutPalette(ctx, input);
    return kFail;
  }
  Palette target;
  // Loaded before picture is touched, so a palette that fails to load leaves the picture
  // unconverted.
  if (loadPalette(ctx, name, defaultExt, target, PaletteLoader::Packer) != kOk) return kFail;
  convertPicture(ctx, picture, target, settings, transparent);
  return kOk;
}

bool readMemberLine(PackerContext& ctx, ScriptReader& makefile, std::string& line, bool normalise) {
  PackerContext::BlockLines& lines = ctx.blockLines;
  // The DOS console takes whatever line comes next, even an empty one or a statement, and leaves
  // the counts in blockLines alone.
  if (ctx.dos()) {
    readScriptLine(ctx, makefile, line, normalise);
    return true;
  }
  readBlockLine(ctx, makefile, line, false);
  const bool statement = isStatementLine(line);
  if (isBlankLine(line) || statement) {
    // With 3 lines expected and an empty line after the second, this says "Block ended after 2 of
    // its 3 lines".
    ctx.console.text(Severity::Error, "Error: Block ended after " + std::to_string(lines.read) + " of its " +
                                          std::to_string(lines.expected) +
                                          (lines.expected == 1 ? " line" : " lines"));
    // Keeps runBlock from skipping to another empty line, which would swallow the block after this
    // one.
    lines.ended = true;
    lines.readAgain = statement;  // the frame steps back to it once the error names its line
    return false;
  }
  // On success runBlock hands this count to expectBlockEnd.
  ++lines.read;
  if (normalise) stripCommentAndUpcase(line);
  return true;
}

Status readPictureLine(PackerContext& ctx, ScriptReader& makefile, PictureLine& line, Picture& picture) {
  if (!readMemberLine(ctx, makefile, line.text, false)) return kFail;
  splitArgs(ctx, line.text, line.args);
  // A copy, so that one line's L and S don't carry over to the next; both replace the run's own
  // switches.
  PaletteConversionSettings settings = ctx.conversion;
  settings.allowLight = line.args.has('L');
  settings.solid = line.args.has('S');
  settings.excludeTransparent = false;
  DataFile input;
  if (readInputPicture(ctx, line.args.file(1), input, picture) != kOk) return kFail;
  (void)input.close();
  return convertToPalette(ctx, picture, input, line.args.file(2), ".pal", settings);
}

}  // namespace gfxkit

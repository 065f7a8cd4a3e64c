// FME sprite frames from the command line and the FRAME block.
#include <optional>
#include <string>

#include "cli/messages.h"
#include "cli/names.h"
#include "cli/pack/packer.h"
#include "cli/report.h"
#include "gfxkit/formats/cell.h"
#include "gfxkit/formats/fme.h"
#include "lib/formats/cell/layout.h"

namespace gfxkit {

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

// A switch value: "/F" alone is 1, "/F=#" the number.
bool numberValue(const std::string& text, int32_t& value) {
  if (text.empty()) {
    value = 1;
    return true;
  }
  const ParsedInt n = parseInt(text);
  if (!n.ok()) return false;
  value = n.value;
  return true;
}

}  // namespace

Status writeFmeFile(ToolContext& ctx, DataFile& file, const Picture& picture, const FmeParams& params) {
  ctx.console.text(std::string(msg::kWriting) + fileNameOf(file) + ":");
  ctx.console.line(params.compressed != 0 ? " Compressed" : " Uncompressed");
  warnCellForm(ctx, params.compressed, picture.height, fileNameOf(file));
  reportGameWarnings(ctx, shiftWarnings(params.xshift, params.yshift), fileNameOf(file));
  encodeFme(file, picture, params);
  return checkWrite(ctx, file);
}

void packFme(PackerContext& ctx, const ArgList& args) {
  FmeParams params;
  params.compressed = args.has('U') ? 0 : 1;
  Picture picture;
  DataFile input;
  if (readInputPicture(ctx, args.file(1), input, picture) != kOk) return;
  (void)input.close();
  PaletteConversionSettings settings = ctx.conversion;
  settings.excludeTransparent = false;
  if (convertToPalette(ctx, picture, input, args.file(3), ".pal", settings) != kOk) return;
  params.xshift = cell::defaultX(picture.width);
  params.yshift = cell::defaultY(picture.height);
  DataFile output;
  if (createOutput(ctx, output, args.file(2), ".fme") != kOk) return;
  if (writeFmeFile(ctx, output, picture, params) != kOk) return deleteOutput(ctx, output);
  (void)closeOutput(ctx, output);
}

Status runFrameBlock(PackerContext& ctx, Block& block) {
  const ArgList& args = block.args;
  FmeParams params;
  bool haveX = readShift(ctx, args.file(3), "Bad xshift value: ", params.xshift);
  bool haveY = readShift(ctx, args.file(4), "Bad yshift value: ", params.yshift);
  // "/F=#" on the FRAME line: the header's flip field (not 0 mirrors the frame in the game).
  if (const std::optional<std::string> flip = switchValue(args, block.line, 'F')) {
    if (!numberValue(*flip, params.flip)) {
      reportSyntax(ctx, "Bad flip value: " + *flip);
      return kFail;
    }
  }
  if (createBlockOutput(ctx, block, args.file(2), ".fme") != kOk) return failLine(ctx);

  PictureLine line;
  Picture picture;
  ctx.blockLines.expected = 1;
  if (readPictureLine(ctx, block.makefile, line, picture) != kOk) return failLine(ctx);
  params.compressed = line.args.has('U') ? 0 : 1;
  // "/C=#": the coded cell's compressed field as it is to be stored.
  if (const std::optional<std::string> c = switchValue(line.args, line.text, 'C'); c && !line.args.has('U')) {
    int32_t value = 1;
    if (!numberValue(*c, value)) {
      reportSyntax(ctx, "Bad compression value: " + *c);
      return kFail;
    }
    params.compressed = uint32_t(value);
  }
  if (!haveX) params.xshift = cell::defaultX(picture.width);
  if (!haveY) params.yshift = cell::defaultY(picture.height);
  if (writeFmeFile(ctx, block.output, picture, params) != kOk) return failLine(ctx);
  return kOk;
}

}  // namespace gfxkit

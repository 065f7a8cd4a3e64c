// BM wall bitmaps: the single form from the command line and the SIMPLE block, the multiple
// form (animations and switches) from the ANIMATED and SWITCH blocks.
#include <optional>
#include <string>

#include "cli/messages.h"
#include "cli/names.h"
#include "cli/pack/packer.h"
#include "cli/report.h"
#include "gfxkit/formats/bm.h"
#include "lib/formats/bm/layout.h"

namespace gfxkit {

namespace {

// The transparency byte a line asks for: "/T" alone 0x3E, "/T=#" that byte, no T 0x36. A value
// that is no number of 0..255 gives false.
bool transparencyOf(const ArgList& args, std::string_view line, uint8_t& byte, std::string& value) {
  const std::optional<std::string> word = switchValue(args, line, 'T');
  byte = !word ? bm::kOpaque : bm::kTransparent;
  if (!word || word->empty()) return true;
  value = *word;
  const ParsedInt n = parseInt(value);
  if (!n.ok() || n.value < 0 || n.value > 255) return false;
  byte = uint8_t(n.value);
  return true;
}

// The coding a single BM's line asks for: "/C" alone or "/C=1" RLE, "/C=2" runs of colour 0,
// "/C=0" or no C plain. Another value gives false.
bool compressionOf(const ArgList& args, std::string_view line, uint8_t& compression, std::string& value) {
  const std::optional<std::string> word = switchValue(args, line, 'C');
  compression = !word ? bm::kPlain : bm::kRle;
  if (!word || word->empty()) return true;
  value = *word;
  const ParsedInt n = parseInt(value);
  if (!n.ok() || n.value < bm::kPlain || n.value > bm::kZeroRuns) return false;
  compression = uint8_t(n.value);
  return true;
}

// The second width and height a single BM's line asks for: "/2=W,H" (as GFXDUMP writes them for
// a BM that stores other values there than its size). Another value gives false; so does a width
// of 0xFFFE, which would make the file read as a multiple BM.
bool secondSizeOf(const ArgList& args, std::string_view line, std::optional<BmSize>& size,
                  std::string& value) {
  const std::optional<std::string> word = switchValue(args, line, '2');
  size.reset();
  if (!word) return true;
  value = *word;
  const size_t comma = value.find(',');
  if (comma == std::string::npos) return false;
  const ParsedInt w = parseInt(value.substr(0, comma)), h = parseInt(value.substr(comma + 1));
  if (!w.ok() || !h.ok() || w.value < 0 || w.value > 65535 || h.value < 0 || h.value > 65535 ||
      w.value == bm::kMultipleWidthAgain)
    return false;
  size = BmSize{uint16_t(w.value), uint16_t(h.value)};
  return true;
}

// Reads the next picture line of a block into picture, with the flags it gives the BM (the
// coding only for a single BM: the game reads no coded sub-bitmaps).
[[nodiscard]] Status readBmPictureLine(PackerContext& ctx, ScriptReader& makefile, Picture& picture,
                                       BmWriteFlags& flags, bool single) {
  PictureLine line;
  if (readPictureLine(ctx, makefile, line, picture) != kOk) return failLine(ctx);
  std::string value;
  if (!transparencyOf(line.args, line.text, flags.transparency, value)) {
    reportSyntax(ctx, "Bad transparency value: " + value);
    return kFail;
  }
  if (single && !compressionOf(line.args, line.text, flags.compression, value)) {
    reportSyntax(ctx, "Bad compression value: " + value);
    return kFail;
  }
  if (single && !secondSizeOf(line.args, line.text, flags.secondSize, value)) {
    reportSyntax(ctx, "Bad second size value: " + value);
    return kFail;
  }
  return kOk;
}

// One complete single-form BM into the freshly created file, with its "Writing " line.
[[nodiscard]] Status writeBmFile(ToolContext& ctx, DataFile& file, const Picture& picture,
                                 const BmWriteFlags& flags) {
  ctx.console.text(std::string(msg::kWriting) + fileNameOf(file) + ":");
  ctx.console.line((flags.transparency & bm::kTransparentBit) != 0 ? " Transparent" : " Simple");
  encodeBm(file, picture, flags);
  return checkWrite(ctx, file);
}

}  // namespace

void packBm(PackerContext& ctx, const ArgList& args, std::string_view line) {
  BmWriteFlags flags;
  std::string value;
  if (!transparencyOf(args, line, flags.transparency, value)) {
    ctx.console.error("Error: Bad transparency value: " + value);
    return;
  }
  if (!compressionOf(args, line, flags.compression, value)) {
    ctx.console.error("Error: Bad compression value: " + value);
    return;
  }
  PaletteConversionSettings settings = ctx.conversion;
  settings.excludeTransparent = false;
  Picture picture;
  DataFile input;
  if (readInputPicture(ctx, args.files[0], input, picture) != kOk) return;
  (void)input.close();
  if (convertToPalette(ctx, picture, input, args.files[2], ".pal", settings) != kOk) return;
  DataFile output;
  if (createOutput(ctx, output, args.files[1], ".bm") != kOk) return;
  if (writeBmFile(ctx, output, picture, flags) != kOk) return deleteOutput(ctx, output);
  (void)closeOutput(ctx, output);
}

Status runSimpleBlock(PackerContext& ctx, Block& block) {
  if (createBlockOutput(ctx, block, block.args.files[1], ".bm") != kOk) return failLine(ctx);
  BmWriteFlags flags;
  Picture picture;
  ctx.blockLines.expected = 1;
  if (readBmPictureLine(ctx, block.makefile, picture, flags, true) != kOk) return kFail;
  // Like every failing step of the block, a write fault is followed by the line reference.
  if (writeBmFile(ctx, block.output, picture, flags) != kOk) return failLine(ctx);
  return kOk;
}

Status runAnimatedBlock(PackerContext& ctx, Block& block) {
  const ArgList& args = block.args;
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

  if (createBlockOutput(ctx, block, args.files[1], ".bm") != kOk) return failLine(ctx);
  DataFile& out = block.output;
  ctx.console.text(std::string(msg::kWriting) + fileNameOf(out) + ":");
  if (rate != 0)
    ctx.console.line(" Animated, " + std::to_string(frames) + " frames, framerate=" + std::to_string(rate));
  else
    ctx.console.line(" Switch");

  if (frames <= 0)
    reportFileWarning(ctx, "No frames: the game uses frame 0 of an empty list", fileNameOf(out));
  ctx.blockLines.expected = frames > 0 ? size_t(frames) : 0;
  MultipleBmWriter writer(out, frames, uint8_t(rate));
  // A write fault is reported at once and ends the block: the file is lost anyway.
  if (checkWrite(ctx, out) != kOk) return kFail;
  Picture picture;
  for (int i = 0; i < frames; ++i) {
    BmWriteFlags flags;
    if (readBmPictureLine(ctx, block.makefile, picture, flags, false) != kOk) return kFail;
    writer.add(picture, flags);
    if (checkWrite(ctx, out) != kOk) return kFail;
  }
  const uint64_t length = writer.finish();
  if (length > bm::kMultipleLimit) ctx.console.warning("Warning! Multiple BM >64Kb - probably won't work");
  return checkWrite(ctx, out);
}

Status runSwitchBlock(PackerContext& ctx, Block& block) {
  if (block.args.files[2].empty()) block.args.files[2] = "2";
  block.args.files[3] = "0";
  return runAnimatedBlock(ctx, block);
}

}  // namespace gfxkit

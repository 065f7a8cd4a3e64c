// Colormaps: one made for a level's palette (the /K switch), and the CMP block, which rebuilds a
// CMP from the picture of its tables and its light ramp.
#include "gfxkit/formats/cmp.h"

#include <string>
#include <vector>

#include "cli/messages.h"
#include "cli/names.h"
#include "cli/pack/packer.h"
#include "cli/palette_file.h"
#include "cli/report.h"

namespace gfxkit {

namespace {

// A CMP named as the model of a generated colormap; kFail (said) when it cannot be read whole.
Status loadModel(PackerContext& ctx, std::string_view name, CmpFile& model) {
  DataFile file;
  if (openPalette(ctx, file, name, ".cmp") != kOk) return kFail;
  std::vector<uint8_t> bytes(cmp::kFileSize);
  bytes.resize(file.read(0, bytes));
  if (file.failed()) {
    reportReadFault(ctx, file);
    return kFail;
  }
  Decoded<CmpFile> read = decodeCmpFile(bytes);
  if (reportResult(ctx, read.result, file) != kOk) return kFail;
  model = std::move(read.value);
  return kOk;
}

// Writes cmp into the freshly created output, with its "Writing" line and its warnings.
Status writeCmp(PackerContext& ctx, DataFile& output, const CmpFile& cmp) {
  ctx.console.line(std::string(msg::kWriting) + fileNameOf(output));
  reportGameWarnings(ctx, cmpWarnings(cmp), fileNameOf(output));
  encodeCmpFile(output, cmp);
  return checkWrite(ctx, output);
}

// A ramp line: kRampPerLine numbers of 0 to 255.
constexpr size_t kRampPerLine = 32;

}  // namespace

void packCmp(PackerContext& ctx, const ArgList& args) {
  Palette palette;
  if (loadPalette(ctx, args.file(1), ".pal", palette, PaletteLoader::Packer) != kOk) return;
  CmpFile model;
  const bool haveModel = !args.file(3).empty();
  if (haveModel && loadModel(ctx, args.file(3), model) != kOk) return;
  const CmpFile cmp = generateCmp(palette, haveModel ? &model : nullptr);
  DataFile output;
  if (createOutput(ctx, output, args.file(2), ".cmp") != kOk) return;
  if (writeCmp(ctx, output, cmp) != kOk)
    deleteOutput(ctx, output);
  else
    (void)closeOutput(ctx, output);
}

Status runCmpBlock(PackerContext& ctx, Block& block) {
  if (createBlockOutput(ctx, block, block.args.file(2), ".cmp") != kOk) return failLine(ctx);
  ctx.blockLines.expected = 1 + cmp::kRampSize / kRampPerLine;
  // The picture's indices are the tables: a picture line that names a palette maps its colours
  // to that palette's first.
  PictureLine line;
  Picture picture;
  if (readPictureLine(ctx, block.makefile, line, picture) != kOk) return failLine(ctx);
  if (picture.trueColour) {
    reportTrueColourWithoutPalette(ctx, block.output);
    return failLine(ctx);
  }
  if (picture.width != cmp::kTableSize || picture.height != cmp::kLevels) {
    ctx.console.text(Severity::Error, "Error: The picture of a colormap is 256 x 32 pixels, not " +
                                          std::to_string(picture.width) + " x " +
                                          std::to_string(picture.height));
    return failLine(ctx);
  }
  CmpFile cmp;
  for (unsigned level = 0; level < cmp::kLevels; ++level)
    std::copy_n(picture.topRow(level), cmp::kTableSize, cmp.tables[level].begin());
  for (size_t at = 0; at < cmp::kRampSize; at += kRampPerLine) {
    std::string text;
    if (!readMemberLine(ctx, block.makefile, text, true)) return failLine(ctx);
    size_t next = 1;
    for (size_t i = at; i < at + kRampPerLine; ++i) {
      const std::string word = nextWord(text, next, next);
      const ParsedInt n = parseInt(word);
      if (word.empty() || !n.ok() || n.value < 0 || n.value > 255) {
        reportSyntax(ctx, "Bad light ramp value: " + word);
        return kFail;
      }
      cmp.ramp[i] = uint8_t(n.value);
    }
    if (!nextWord(text, next, next).empty()) {
      reportSyntax(ctx, "More than " + std::to_string(kRampPerLine) + " light ramp values on the line");
      return kFail;
    }
  }
  if (writeCmp(ctx, block.output, cmp) != kOk) return failLine(ctx);
  return kOk;
}

}  // namespace gfxkit

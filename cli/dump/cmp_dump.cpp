// A level's colormap: its 32 light tables as one picture of 256 x 32 pixels, row L (from the top)
// table L, in the level's palette; the light ramp goes to the makefile, which rebuilds the CMP.
#include <string>
#include <vector>

#include "cli/dump/dumper.h"
#include "cli/names.h"
#include "cli/report.h"
#include "gfxkit/formats/cmp.h"

namespace gfxkit {

namespace {

// The ramp's numbers as the makefile's ramp lines hold them, kRampPerLine a line.
constexpr size_t kRampPerLine = 32;

Picture colormapPicture(const CmpFile& cmp, const Palette& palette) {
  Picture picture;
  picture.width = uint16_t(cmp::kTableSize);
  picture.height = uint16_t(cmp::kLevels);
  if (!picture.allocate()) return Picture{};
  picture.palette = palette;
  for (unsigned level = 0; level < cmp::kLevels; ++level)
    std::copy(cmp.tables[level].begin(), cmp.tables[level].end(), picture.topRow(level));
  return picture;
}

std::vector<std::string> lightRampLines(const CmpFile& cmp) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < cmp::kRampSize; at += kRampPerLine) {
    std::string line;
    for (size_t i = at; i < at + kRampPerLine; ++i)
      line += (i == at ? "" : " ") + std::to_string(cmp.ramp[i]);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

FlowEnd unpackCmp(DumperContext& ctx, DataFile& input) {
  if (openInput(ctx, input, ctx.command.file(1), ".cmp") != kOk) return FlowEnd::Failed;
  std::vector<uint8_t> bytes(size_t(std::min<uint64_t>(sizeOf(input), cmp::kFileSize + (uint64_t(1) << 20))));
  bytes.resize(input.read(0, bytes));
  if (input.failed()) {
    reportReadFault(ctx, input);
    return FlowEnd::Failed;
  }
  const Decoded<CmpFile> cmp = decodeCmpFile(bytes);
  if (reportResult(ctx, cmp.result, input) != kOk) return FlowEnd::Failed;
  reportGameWarnings(ctx, cmpWarnings(*cmp), fileNameOf(input));
  if (!cmp->trailing.empty() || sizeOf(input) > bytes.size())
    reportFileWarning(
        ctx, std::to_string(sizeOf(input) - cmp::kFileSize) + " bytes after the light ramp are not kept",
        fileNameOf(input));
  const Picture picture = colormapPicture(*cmp, loadPictureOutputPalette(ctx, ".pal"));
  if (picture.pixels.empty()) {
    ctx.console.error("Low memory");
    return FlowEnd::Failed;
  }
  if (showIfWanted(ctx, picture) == FlowEnd::EndProgram) return FlowEnd::EndProgram;
  std::string pictureName;
  if (saveFlowPicture(ctx, input, picture, pictureName) != kOk) return FlowEnd::Failed;
  if (ctx.makefileWanted) {
    // The picture line names no palette: the tables are the picture's indices as they stand.
    writeMakefileHeader(ctx, "", true);
    writeMakefileLine(ctx, "CMP " + shortNameOf(ctx.command.file(1)));
    writeMakefileLine(ctx, shortNameOf(pictureName));
    for (const std::string& line : lightRampLines(*cmp)) writeMakefileLine(ctx, line);
    writeMakefileLine(ctx, "");
  }
  return FlowEnd::Done;
}

}  // namespace gfxkit

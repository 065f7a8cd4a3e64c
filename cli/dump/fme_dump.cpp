// FME input: the frame's picture and the FRAME block that rebuilds it.
#include <string>

#include "cli/dump/dumper.h"
#include "cli/names.h"
#include "cli/report.h"
#include "gfxkit/formats/fme.h"

namespace gfxkit {

namespace {

std::string shiftsText(const FmeInfo& info, const Picture& picture) {
  const bool writeY = -int64_t(info.yshift) != picture.height;
  const bool writeX = writeY || -2 * int64_t(info.xshift) != picture.width;
  std::string text;
  if (writeX) text += " " + std::to_string(info.xshift);
  if (writeY) text += " " + std::to_string(info.yshift);
  return text;
}

}  // namespace

Status readFme(ToolContext& ctx, DataFile& file, Picture& picture, FmeInfo& info) {
  return reportResult(ctx, decodeFme(file, decodeLimits(ctx), picture, info), file);
}

FlowEnd unpackFme(DumperContext& ctx, DataFile& input) {
  if (openInput(ctx, input, ctx.command.file(1), ".fme") != kOk) return FlowEnd::Failed;
  FmeInfo info;
  Picture picture;
  if (readFme(ctx, input, picture, info) != kOk) return FlowEnd::Failed;
  (void)input.close();

  picture.palette = loadPictureOutputPalette(ctx, ".pal");
  // Shown before the picture file is created, so that ending the program from the preview
  // leaves no empty picture behind.
  if (showIfWanted(ctx, picture) == FlowEnd::EndProgram) return FlowEnd::EndProgram;
  std::string pictureName;
  if (saveFlowPicture(ctx, input, picture, pictureName) != kOk) return FlowEnd::Failed;

  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, "", true);
    std::string frame = "FRAME " + shortNameOf(ctx.command.file(1)) + shiftsText(info, picture);
    if (info.flip != 0) frame += " /f=" + std::to_string(info.flip);
    writeMakefileLine(ctx, frame);
    std::string line = shortNameOf(pictureName);
    if (info.compressed == 0) line += " /u ";
    // A coded cell with another value than 1 gets it back.
    if (info.compressed > 1) line += " /c=" + std::to_string(int32_t(info.compressed)) + " ";
    line += " " + makefilePalette(ctx);
    writeMakefileLine(ctx, line);
    writeMakefileLine(ctx, "");
  }
  return FlowEnd::Done;
}

}  // namespace gfxkit

#pragma once
// GFXDUMP: the context of one run and the unpacking flows of its input kinds.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/args.h"
#include "common/context.h"
#include "common/datafile.h"
#include "common/picture.h"
#include "common/picture_io.h"
#include "common/preview.h"

namespace gfx {

enum class DumpMode { Bm, Fme, Delt, Anim, Film, Lfd };

// How a flow ended: normally (also after a reported failure), or by the user from the preview.
enum class FlowEnd { Done, EndProgram };

struct DumperContext : ToolContext {
  using ToolContext::ToolContext;

  std::string commandTail;
  ArgList command;
  DumpMode mode = DumpMode::Bm;
  bool makefileWanted = false;
  bool showPictures = false;
  bool convertPictures = true;
  PictureType pictureOutputType = PictureType::Bmp;
  std::string outputExt = ".bmp";
  uint8_t backgroundIndex = 0;
  std::string outputName;
  std::string paletteName;
  std::string makefileName;
  DataFile makefile;  // open when makefileWanted

  DataFile input;
  DataFile output;
  Picture picture;
  std::vector<uint8_t> copyBuffer;

  // The preview screen: supplied by main (the SDL window) or a test (a fake screen).
  // When showPictures is set and no screen can be had, the driver reports it and goes on.
  std::function<std::unique_ptr<PreviewScreen>(std::string& whyNot)> openScreen;
  std::unique_ptr<PreviewScreen> screen;
  std::unique_ptr<Preview> preview;
};

void runGfxdump(DumperContext& ctx, std::string commandTail);

void writeMakefileHeader(DumperContext& ctx, std::string_view inDirText, bool full);
void writeMakefileLine(DumperContext& ctx, std::string_view text);
// Shows ctx.picture when pictures are shown; EndProgram when the user ended the program.
FlowEnd showIfWanted(DumperContext& ctx);
// The picture's palette: the named one (default extension given), else defaultPalette, in
// which case paletteName is forgotten.
void loadPictureOutputPalette(DumperContext& ctx, std::string_view defaultExt);

FlowEnd unpackBm(DumperContext& ctx);
FlowEnd unpackFme(DumperContext& ctx);
FlowEnd unpackDelt(DumperContext& ctx);
FlowEnd unpackAnim(DumperContext& ctx);
FlowEnd unpackFilm(DumperContext& ctx);
FlowEnd unpackLfd(DumperContext& ctx);

}  // namespace gfx

// A palette file as File1: written again in the form File2's extension names (PLT, PAL, ACT or
// GIMP), or shown as a swatch picture, 16 x 16 squares with colour i at row i div 16 and column
// i mod 16.
#include <string>

#include "cli/dump/dumper.h"
#include "cli/names.h"
#include "cli/palette_file.h"
#include "cli/picture_io.h"

namespace gfxkit {

namespace {

constexpr unsigned kSquare = 8;  // pixels a side of one colour's square

void encodePaletteAs(ByteSink& sink, const Palette& palette, const std::string& ext) {
  if (ext == ".plt")
    encodePlt(sink, palette);
  else if (ext == ".act")
    encodeAct(sink, palette);
  else if (ext == ".gpl")
    encodeGimpPalette(sink, palette);
  else
    encodePal(sink, palette);
}

}  // namespace

bool isPaletteFileName(std::string_view name) {
  const std::string ext = lowerCase(extensionOf(name));
  return ext == ".pal" || ext == ".plt" || ext == ".act" || ext == ".gpl";
}

Picture paletteSwatch(const Palette& palette) {
  Picture p;
  p.width = p.height = uint16_t(16 * kSquare);
  if (!p.allocate()) return Picture{};
  p.palette = palette;
  for (unsigned y = 0; y < p.height; ++y)
    for (unsigned x = 0; x < p.width; ++x) p.topRow(y)[x] = uint8_t(y / kSquare * 16 + x / kSquare);
  return p;
}

FlowEnd unpackPalette(DumperContext& ctx, DataFile& input) {
  Palette palette = defaultPalette();
  const std::string& source = ctx.command.file(1);
  if (loadPalette(ctx, source, ".pal", palette, PaletteLoader::Dumper) != kOk) return FlowEnd::Failed;
  const std::string name = ctx.outputName.empty() ? baseNameOf(source) : ctx.outputName;
  if (isPaletteFileName(name)) {
    if (!ctx.convertPictures) return FlowEnd::Done;
    DataFile output;
    if (createOutputOfKind(ctx, output, name, "", FileKind::Palette) != kOk) return FlowEnd::Failed;
    ctx.console.line("Writing " + fileNameOf(output));
    encodePaletteAs(output, palette, lowerCase(extensionOf(name)));
    return closeOutput(ctx, output) == kOk ? FlowEnd::Done : FlowEnd::Failed;
  }
  const Picture swatch = paletteSwatch(palette);
  if (swatch.pixels.empty()) {
    ctx.console.error("Low memory");
    return FlowEnd::Failed;
  }
  if (showIfWanted(ctx, swatch) == FlowEnd::EndProgram) return FlowEnd::EndProgram;
  if (!ctx.convertPictures) return FlowEnd::Done;
  return savePictureAs(ctx, input, name, swatch) == kOk ? FlowEnd::Done : FlowEnd::Failed;
}

}  // namespace gfxkit

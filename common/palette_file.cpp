/*
 * Loads a palette file, and runs a picture's colour conversion between console messages.
 * loadPalette settles PAL or PLT from the name and the loader, reads the bytes and hands them to
 * decodePal or decodePlt. A failed PAL load leaves the destination unchanged, while a PLT is
 * decoded straight into it.
 */
#include "common/palette_file.h"

#include <vector>

#include "common/datafile.h"
#include "common/messages.h"
#include "common/picture.h"
#include "common/report.h"
#include "common/text.h"

namespace gfx {

Status loadPalette(ToolContext& ctx, std::string_view name, std::string_view defaultExt, Palette& destination,
                   PaletteLoader loader) {
  const std::string ext = lowerCase(extensionOf(name));
  // A name with no extension, or an unfamiliar one, follows defaultExt: with ".plt" as the
  // default, "game" is a PLT and "game.pal" is not.
  const bool plt =
      loader != PaletteLoader::SpritePacker && (ext == ".plt" || (defaultExt == ".plt" && ext != ".pal"));
  DataFile file;
  const bool paletteDir = loader == PaletteLoader::Packer || loader == PaletteLoader::SpritePacker;
  Status opened =
      paletteDir ? openPalette(ctx, file, name, defaultExt) : openInput(ctx, file, name, defaultExt);
  if (opened != kOk) return kFail;
  // A palette is small: read as far as the largest form goes.
  std::vector<uint8_t> bytes(plt ? kPltMaxSize : kPalSize);
  bytes.resize(file.read(0, bytes));
  const bool readFailed = file.failed();
  (void)file.close();
  if (!plt) {
    // A PAL that cannot be read whole is refused without a line of its own.
    Palette read;
    if (readFailed || !decodePal(bytes, read).ok()) return kFail;
    destination = read;
    return kOk;
  }
  CodecResult result = decodePlt(bytes, destination, loader == PaletteLoader::Dumper);
  // The read failure is filled in just where decodePlt found no error, so that an error of its own
  // is the one reported.
  if (result.ok() && readFailed) result.error = CodecError::ReadFault;
  return reportResult(ctx, result, file);
}

void convertPicture(ToolContext& ctx, Picture& picture, const Palette& target,
                    const PaletteConversionSettings& settings, uint8_t transparent) {
  ctx.console.text("Converting palette...");
  if (picture.trueColour)
    mapTrueColour(picture, target, settings, transparent);
  else
    remapPicture(picture, target, settings);
  ctx.console.endLine();
}

void reportTrueColourWithoutPalette(ToolContext& ctx, const DataFile& file) {
  reportFileError(ctx, msg::kTrueColourNoPalette, file);
}

}  // namespace gfx

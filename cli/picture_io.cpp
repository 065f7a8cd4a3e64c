/*
 * Moves pictures between open files and memory through the table of picture formats. Reading
 * chooses the decoder from the file's first bytes together with the format the caller names;
 * saving encodes, then checks the write. savePictureFile adds the end of the output's life,
 * closing or deleting it.
 */
#include "cli/picture_io.h"

#include "cli/report.h"
#include "gfxkit/pictures/png.h"

namespace gfxkit {

Status readPicture(ToolContext& ctx, DataFile& file, Picture& picture, const PictureFormat& format) {
  uint8_t head[8] = {};
  const size_t got = file.read(0, head);
  const PictureFormat& byContent = pictureFormatOfContent({head, got}, format);
  // A Picture may be used for one read after another, so true-colour data of an earlier one is
  // dropped before the decoder fills it.
  picture.dropTrueColour();
  return reportResult(ctx, byContent.decode(file, decodeLimits(ctx), picture), file);
}

Status readPicture(ToolContext& ctx, DataFile& file, Picture& picture, bool forcePcx) {
  const PictureFormat* forced = forcePcx ? &pictureFormat(PictureType::Pcx) : nullptr;
  return readPicture(ctx, file, picture, pictureFormatFor(file.name(), forced));
}

Status savePicture(ToolContext& ctx, DataFile& file, const Picture& picture, PictureType type,
                   bool progress) {
  if (progress) {
    ctx.console.text("Saving " + fileNameOf(file) + "        ");
    ctx.console.returnToLineStart();
  }
  if (!pictureFormat(type).encode(file, picture)) {
    reportFileError(ctx,
                    pictureFormat(type).type == PictureType::Png && !pngAvailable()
                        ? "PNG not supported by this build (no libspng)"
                        : "Cannot write an empty picture as PNG",
                    file);
    return kFail;
  }
  return checkWrite(ctx, file);
}

bool canSavePictures(ToolContext& ctx, PictureType type) {
  if (type != PictureType::Png || pngAvailable()) return true;
  ctx.console.error("Error: PNG not supported by this build (no libspng)");
  return false;
}

Status savePictureFile(ToolContext& ctx, DataFile& file, const Picture& picture, PictureType type,
                       bool progress) {
  // A file ends in one of two ways: deleted here after a failed save, or closed below with
  // closeOutput's status as the result.
  if (savePicture(ctx, file, picture, type, progress) != kOk) {
    deleteOutput(ctx, file);
    return kFail;
  }
  return closeOutput(ctx, file);
}

}  // namespace gfxkit

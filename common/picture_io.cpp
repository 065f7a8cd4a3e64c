/*
 * Joins the picture formats to the console and the output file. Reading decodes and turns the
 * codec's result into a status; saving encodes first and asks checkWrite for the status
 * afterwards. Only savePictureFile goes on to close or delete the file.
 */
#include "common/picture_io.h"

#include "common/report.h"

namespace gfx {

Status readPicture(ToolContext& ctx, DataFile& file, Picture& picture, const PictureFormat& format) {
  return reportResult(ctx, format.decode(file, decodeLimits(ctx), picture), file);
}

Status readPicture(ToolContext& ctx, DataFile& file, Picture& picture, bool forcePcx) {
  const PictureFormat* forced = forcePcx ? &pictureFormat(PictureType::Pcx) : nullptr;
  return readPicture(ctx, file, picture, pictureFormatFor(fileNameOf(file), forced));
}

Status savePicture(ToolContext& ctx, DataFile& file, const Picture& picture, PictureType type,
                   bool progress) {
  if (progress) {
    ctx.console.text("Saving " + fileNameOf(file) + "        ");
    ctx.console.returnToLineStart();
  }
  pictureFormat(type).encode(file, picture);
  return checkWrite(ctx, file);
}

Status savePictureFile(ToolContext& ctx, DataFile& file, const Picture& picture, PictureType type,
                       bool progress) {
  // A failed write deletes the output, so no partly written picture stays under that name.
  if (savePicture(ctx, file, picture, type, progress) != kOk) {
    deleteOutput(ctx, file);
    return kFail;
  }
  return closeOutput(ctx, file);
}

}  // namespace gfx

#include "common/picture_io.h"

#include "common/text.h"

namespace gfx {

Status readPicture(ToolContext& ctx, DataFile& file, Picture& picture, bool forcePcx) {
  if (forcePcx || lowerCase(extensionOf(fileNameOf(file))) == ".pcx") return readPcx(ctx, file, picture);
  return readBmp(ctx, file, picture);
}

Status savePicture(ToolContext& ctx, DataFile& file, const Picture& picture, PictureType type,
                   bool progress) {
  if (progress) {
    ctx.console.text("Saving " + fileNameOf(file) + "        ");
    ctx.console.returnToLineStart();
  }
  return type == PictureType::Pcx ? writePcx(ctx, file, picture) : writeBmp(ctx, file, picture);
}

Status savePictureFile(ToolContext& ctx, DataFile& file, const Picture& picture, PictureType type,
                       bool progress) {
  if (savePicture(ctx, file, picture, type, progress) != kOk) {
    deleteOutput(ctx, file);
    return kFail;
  }
  return closeOutput(ctx, file);
}

}  // namespace gfx

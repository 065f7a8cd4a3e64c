#pragma once
// Choosing the picture file format by name or setting.
#include "common/bmp.h"
#include "common/pcx.h"

namespace gfx {

enum class PictureType { Bmp, Pcx };

// GFXPACK: PCX when forced or when the file's name has the extension ".pcx", else BMP.
[[nodiscard]] Status readPicture(ToolContext& ctx, DataFile& file, Picture& picture, bool forcePcx);
// Writes a BMP or PCX; with progress, first the "Saving " line that the next output overwrites.
[[nodiscard]] Status savePicture(ToolContext& ctx, DataFile& file, const Picture& picture,
                                 PictureType type, bool progress);
// savePicture into a created file, then closeOutput; a failed save deletes the file too.
[[nodiscard]] Status savePictureFile(ToolContext& ctx, DataFile& file, const Picture& picture,
                                     PictureType type, bool progress);

}  // namespace gfx

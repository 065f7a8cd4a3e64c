#pragma once
// Pictures read from and saved to files, through the table of picture formats.
#include "cli/context.h"
#include "cli/datafile.h"
#include "cli/status.h"
#include "gfxkit/picture.h"
#include "gfxkit/pictures/format.h"

namespace gfxkit {

// Reads the open file as a picture of this format; its warnings and errors are reported.
[[nodiscard]] Status readPicture(ToolContext& ctx, DataFile& file, Picture& picture,
                                 const PictureFormat& format);
// GFXPACK's rule: PCX when forced or when the file's name has the extension ".pcx", else BMP.
[[nodiscard]] Status readPicture(ToolContext& ctx, DataFile& file, Picture& picture, bool forcePcx);
// Writes a picture of this type at the file's position; with progress, first the "Saving "
// line that the next output overwrites. A failed transfer stays on the file for closeOutput.
[[nodiscard]] Status savePicture(ToolContext& ctx, DataFile& file, const Picture& picture, PictureType type,
                                 bool progress);
// Whether pictures of this type can be written by this build; the line that says why not when
// they cannot (PNG without libspng), before any output is created.
[[nodiscard]] bool canSavePictures(ToolContext& ctx, PictureType type);
// savePicture into a created file, then closeOutput; a failed save deletes the file too.
[[nodiscard]] Status savePictureFile(ToolContext& ctx, DataFile& file, const Picture& picture,
                                     PictureType type, bool progress);

}  // namespace gfxkit

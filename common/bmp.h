#pragma once
// Windows BMP, 8 bits per pixel, uncompressed.
#include "common/context.h"
#include "common/datafile.h"
#include "common/picture.h"
#include "common/status.h"

namespace gfx {

[[nodiscard]] Status readBmp(ToolContext& ctx, DataFile& file, Picture& picture);
[[nodiscard]] Status writeBmp(ToolContext& ctx, DataFile& file, const Picture& picture);

}  // namespace gfx

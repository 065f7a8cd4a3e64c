#pragma once
// The DELT decoder, shared by the DELT and ANIM flows.
#include <cstdint>

#include "gfxdump/dumper.h"

namespace gfx {

// Decodes the DELT of `size` bytes that starts at the file's current position into picture
// (its palette is left alone). Never reads beyond those bytes.
[[nodiscard]] Status readDelt(DumperContext& ctx, DataFile& file, uint32_t size, Picture& picture);

}  // namespace gfx

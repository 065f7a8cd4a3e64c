#pragma once
// ZSoft PCX version 5, 8 bits, one plane, 256-colour palette at the end.
#include <cstddef>
#include <cstdint>

#include "common/context.h"
#include "common/datafile.h"
#include "common/picture.h"
#include "common/status.h"

namespace gfx {

[[nodiscard]] Status readPcx(ToolContext& ctx, DataFile& file, Picture& picture);
[[nodiscard]] Status writePcx(ToolContext& ctx, DataFile& file, const Picture& picture);
// Run-length codes one row; out must hold 2 x n bytes. Returns the bytes produced.
size_t encodePcxRow(const uint8_t* row, size_t n, uint8_t* out);

}  // namespace gfx

#pragma once
// The FME reader: the header, the cell and what the makefile needs to rebuild the file.
#include <cstdint>

#include "common/datafile.h"
#include "common/picture.h"
#include "common/status.h"

namespace gfx {

struct FmeInfo {
  uint8_t compressed = 0;  // 1 when the cell's compressed field is not 0
  int32_t xshift = 0;
  int32_t yshift = 0;
};

// Reads the FME in file into picture (size and pixels; the palette is left alone).
[[nodiscard]] Status readFme(ToolContext& ctx, DataFile& file, Picture& picture, FmeInfo& info);

}  // namespace gfx

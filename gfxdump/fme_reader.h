#pragma once
// The FME decoder: the header, the cell and what the makefile needs to rebuild the file.
#include <cstdint>

#include "common/byteio.h"
#include "common/codec.h"
#include "common/picture.h"

namespace gfx {

struct FmeInfo {
  uint8_t compressed = 0;  // 1 when the cell's compressed field is not 0
  int32_t xshift = 0;
  int32_t yshift = 0;
};

// The FME into picture (size and pixels; the palette is left alone).
CodecResult decodeFme(ByteSource& source, const DecodeLimits& limits, Picture& picture, FmeInfo& info);

}  // namespace gfx

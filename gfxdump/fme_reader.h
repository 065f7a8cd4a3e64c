#pragma once
// The FME decoder: the header, the cell and what the makefile needs to rebuild the file.
#include <cstdint>

#include "common/byteio.h"
#include "common/codec.h"
#include "common/picture.h"

namespace gfx {

struct FmeInfo {
  uint32_t compressed = 0;  // the cell's compressed field as stored (not 0: coded columns)
  int32_t xshift = 0;
  int32_t yshift = 0;
  int32_t flip = 0;  // as stored; not 0 mirrors the frame in the game (the picture is as stored)
};

// The FME into picture (size and pixels; the palette is left alone).
CodecResult decodeFme(ByteSource& source, const DecodeLimits& limits, Picture& picture, FmeInfo& info);

}  // namespace gfx

#pragma once
// The FME decoder: the header, the cell and what the makefile needs to rebuild the file.
// The FME coder: a header that places the picture, then one cell.

#include <cstdint>

#include "gfxkit/byteio.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit {

struct FmeInfo {
  uint32_t compressed = 0;  // the cell's compressed field as stored (not 0: coded columns)
  int32_t xshift = 0;
  int32_t yshift = 0;
  int32_t flip = 0;  // as stored; not 0 mirrors the frame in the game (the picture is as stored)
};

// The FME into picture (size and pixels; the palette is left alone).
CodecResult decodeFme(ByteSource& source, const DecodeLimits& limits, Picture& picture, FmeInfo& info);

struct FmeParams {
  uint32_t compressed = 1;  // the cell's field: 0 plain, any other value coded
  int32_t xshift = 0;
  int32_t yshift = 0;
  int32_t flip = 0;
};

void encodeFme(ByteSink& sink, const Picture& picture, const FmeParams& params);

}  // namespace gfxkit

#pragma once
// The FME coder: a header that places the picture, then one cell.
#include <cstdint>

#include "common/byteio.h"
#include "common/picture.h"

namespace gfx {

struct FmeParams {
  uint32_t compressed = 1;  // the cell's field: 0 plain, any other value coded
  int32_t xshift = 0;
  int32_t yshift = 0;
  int32_t flip = 0;
};

void encodeFme(ByteSink& sink, const Picture& picture, const FmeParams& params);

}  // namespace gfx

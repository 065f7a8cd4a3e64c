#pragma once
// The FME writer, shared by the command-line flow and the FRAME block.
#include <cstdint>

#include "common/datafile.h"
#include "common/picture.h"
#include "common/status.h"

namespace gfx {

struct FmeParams {
  uint8_t compressed = 1;  // 1 coded cell, 0 plain
  int32_t xshift = 0;
  int32_t yshift = 0;
  int32_t flip = 0;
};

// The shifts a picture gets when none are given.
inline int32_t defaultXShift(const Picture& p) { return -int32_t(p.width / 2); }
inline int32_t defaultYShift(const Picture& p) { return -int32_t(p.height); }

// Writes a whole FME into a freshly created file; "Write fault" and -1 on a short write.
[[nodiscard]] Status writeFmeFile(ToolContext& ctx, DataFile& file, const Picture& picture,
                                  const FmeParams& params);

}  // namespace gfx

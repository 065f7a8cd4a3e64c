#include "gfxkit/colormap.h"

#include <cstring>
#include <vector>

#include "lib/core/text.h"

namespace gfxkit {

ColormapResult decodeColormap(std::span<const uint8_t> bytes, Colormap& colormap) {
  static_assert(Colormap::kBytes == 8192, "the message names the size");
  if (bytes.size() < Colormap::kBytes) return {false, "Colormap shorter than 8192 bytes"};
  for (unsigned level = 0; level < Colormap::kLevels; ++level)
    std::memcpy(colormap.tables[level].data(), bytes.data() + level * Colormap::kTableSize,
                Colormap::kTableSize);
  return {true, {}};
}

}  // namespace gfxkit

/*
 * Splits a colormap into one table per level plus whatever bytes follow them, and writes both back
 * in the same order, so the trailing bytes survive a round trip.
 */
#include "gfxkit/colormap.h"

#include <cstring>
#include <vector>

#include "lib/core/text.h"

namespace gfxkit {

ColormapResult decodeColormap(std::span<const uint8_t> bytes, Colormap& colormap) {
  static_assert(Colormap::kBytes == 8192, "the message names the size");
  // Tested before anything is copied, so short input leaves colormap as it was.
  if (bytes.size() < Colormap::kBytes) return {false, "Colormap shorter than 8192 bytes"};
  for (unsigned level = 0; level < Colormap::kLevels; ++level)
    std::memcpy(colormap.tables[level].data(), bytes.data() + level * Colormap::kTableSize,
                Colormap::kTableSize);
  // Replaces any earlier trailing bytes; exactly 8192 bytes of input leave none.
  colormap.trailing.assign(bytes.begin() + Colormap::kBytes, bytes.end());
  return {true, {}};
}

void encodeColormap(ByteSink& sink, const Colormap& colormap) {
  for (const auto& table : colormap.tables) sink.write(table.data(), table.size());
  sink.write(colormap.trailing);
}

std::vector<uint8_t> encodeColormap(const Colormap& colormap) {
  VectorSink sink;
  encodeColormap(sink, colormap);
  return sink.take();
}

}  // namespace gfxkit

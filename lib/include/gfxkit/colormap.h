#pragma once
// The light tables of a level (a .cmp file beside the level's .pal): 32 tables of 256 bytes,
// each mapping a colour index to the index the game shows at that light level, level 31 the
// brightest. The game stores its light ramp after the 32 tables; that and anything after it is
// kept as it is, unread (formats/cmp.h reads the whole file).
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gfxkit/byteio.h"

namespace gfxkit {

struct Colormap {
  static constexpr unsigned kLevels = 32;
  static constexpr unsigned kBrightest = kLevels - 1;
  static constexpr size_t kTableSize = 256;
  static constexpr size_t kBytes = kLevels * kTableSize;  // 8192
  using Table = std::array<uint8_t, kTableSize>;
  using Tables = std::array<Table, kLevels>;

  Tables tables{};                // tables[level][index]
  std::vector<uint8_t> trailing;  // the bytes after the tables, as they came
};

struct ColormapResult {
  bool ok = false;
  std::string message;  // why the bytes are no colormap; empty when ok
};

// Takes the 32 tables from the start of bytes, and the bytes after them.
[[nodiscard]] ColormapResult decodeColormap(std::span<const uint8_t> bytes, Colormap& colormap);
// The tables, then the trailing bytes: the bytes decodeColormap took.
void encodeColormap(ByteSink& sink, const Colormap& colormap);
std::vector<uint8_t> encodeColormap(const Colormap& colormap);

}  // namespace gfxkit

#pragma once
// Byte layout of a sprite cell, shared by FME and WAX files: a 24-byte header, then the pixels
// column by column (leftmost first, each bottom pixel first), plain or with the transparent
// colour 0 run-length coded behind a table of column offsets. Little-endian.
#include <cstddef>
#include <cstdint>

#include "gfxkit/formats/cell.h"

namespace gfxkit::cell {

inline constexpr size_t kHeaderSize = CellHeader::kSize;
inline constexpr size_t kOffWidth = 0, kOffHeight = 4, kOffCompressed = 8, kOffDataSize = 12;

// Coded columns: a control byte below 0x80 is followed by that many literal pixels; 0x80 + n
// stands for n pixels of colour 0. Pieces hold at most 127 pixels.
inline constexpr uint8_t kZeroRunFlag = 0x80;
inline constexpr size_t kMaxPiece = 127;
// The game decodes a coded column into a buffer of this many pixels.
inline constexpr unsigned kGameColumnLimit = 1024;

// Where a frame places its cell when it gives no insertion point: centred over the point, its
// bottom row on it.
inline constexpr int32_t defaultX(uint16_t cellWidth) { return -int32_t(cellWidth / 2u); }
inline constexpr int32_t defaultY(uint16_t cellHeight) { return -int32_t(cellHeight); }

}  // namespace gfxkit::cell

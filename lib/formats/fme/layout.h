#pragma once
// FME: one sprite frame, a 32-byte header that places the picture, then one cell.
#include <cstddef>
#include <cstdint>

namespace gfxkit::fme {

inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kOffXShift = 0;       // 32-bit signed
inline constexpr size_t kOffYShift = 4;       // 32-bit signed
inline constexpr size_t kOffFlip = 8;         // 32-bit, never set by the packer
inline constexpr size_t kOffCellOffset = 12;  // 32-bit file offset of the cell
inline constexpr uint32_t kCellOffset = 32;   // where the packer puts the cell

}  // namespace gfxkit::fme

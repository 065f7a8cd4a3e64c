#pragma once
// Byte layout of a BM wall bitmap: a 4-byte magic and a 28-byte header, then the pixels column
// by column (leftmost first, each bottom pixel first). The multiple form (animations and
// switches) holds a frame rate, a table of offsets and sub-bitmaps with headers of their own.
// Little-endian.
#include <cstddef>
#include <cstdint>

#include "gfxkit/formats/bm.h"

namespace gfxkit::bm {

// BmHeader, offsets counted from its start (file offset 4).
inline constexpr size_t kWidth = 0, kHeight = 2, kWidthAgain = 4, kHeightAgain = 6;
inline constexpr size_t kTransparency = 8, kLog2Height = 9, kCompression = 10, kDataSize = 12;
// The pixels of the single form follow the header.
inline constexpr uint64_t kPixelsOffset = kMagicSize + kHeaderSize;

// BmSubHeader, offsets counted from its start; its pixels follow it.
inline constexpr size_t kSubWidth = 0, kSubHeight = 2, kSubWidthAgain = 4, kSubHeightAgain = 6;
inline constexpr size_t kSubDataSize = 8, kSubLog2Height = 12, kSubConstant = 16, kSubTransparency = 24;
inline constexpr uint8_t kSubConstantBytes[3] = {0x74, 0x31, 0x44};

// The compression byte (the one at file offset 14; the game ignores the byte after it). A coded
// single BM holds dataSize bytes of coded columns from offset 32 on, then a table of width
// 32-bit column offsets counted from offset 32. Each column is coded bottom pixel first in
// pieces of a control byte c: c < 0x80 is followed by c literal pixels; c >= 0x80 stands for
// c - 0x80 copies of the byte after it (RLE) or c - 0x80 pixels of colour 0 (zero runs).
inline constexpr uint8_t kRunFlag = 0x80;
inline constexpr size_t kMaxRun = 127;
inline constexpr uint64_t kCodedOffset = 32;

// The multiple form: width 1, the frame count in heightAgain, the frame rate (0: a switch) and a
// marker byte at 32, then the table of sub-header offsets, each counted from the table's start.
inline constexpr uint16_t kMultipleWidth = 1, kMultipleWidthAgain = 0xFFFE;
inline constexpr uint64_t kFrameRateOffset = 32;
inline constexpr uint8_t kMultipleMarker = 2;  // the byte after the frame rate
inline constexpr uint64_t kSubOffsets = 34;
inline constexpr uint64_t kFirstPixelOffset = 32;  // the multiple form's height counts from here
inline constexpr uint64_t kMultipleLimit = 65536;  // larger multiple BMs may not work in the game

// A SWITCH block without a count has this many states.
inline constexpr uint16_t kSwitchDefaultCount = 2;

}  // namespace gfxkit::bm

#pragma once
// Byte layout of a DELT picture: an 8-byte bounding rectangle, line records of one span each
// (raw or run-length coded), and an end word of 0. All fields are little-endian 16-bit words.
#include <cstddef>
#include <cstdint>

namespace gfxkit::delt {

// Header: the inclusive rectangle of the stored pixels (all 0 when none is stored).
inline constexpr size_t kLeft = 0;
inline constexpr size_t kTop = 2;
inline constexpr size_t kRight = 4;
inline constexpr size_t kBottom = 6;
inline constexpr size_t kHeaderSize = 8;

// Line record header; the span's data follows it.
inline constexpr size_t kSizeAndFlag = 0;  // n << 1 | coded
inline constexpr size_t kX = 2;
inline constexpr size_t kY = 4;
inline constexpr size_t kRecordHeaderSize = 6;
inline constexpr uint16_t kCodedFlag = 1;
// The game reads a span's length in 14 bits: longer runs of stored pixels are split into spans
// of at most this many.
inline constexpr unsigned kMaxSpan = 0x3FFF;  // 16,383

inline constexpr size_t kEndWordSize = 2;
inline constexpr size_t kEmptySize = kHeaderSize + kEndWordSize;

// Packets of coded data: an even control byte c is followed by c / 2 literal bytes, an odd one
// by a single byte repeated c / 2 times.
inline constexpr unsigned kMaxPacketCount = 127;
inline constexpr uint8_t kFullLiteral = 254;
inline constexpr uint8_t kFullRun = 255;
inline constexpr unsigned kMinRun = 3;  // shorter runs stay inside literals

// The widest picture the writer accepts: 255 full packets and one partial one, the span length
// the original coder could express.
inline constexpr unsigned kMaxWidth = 255 * kMaxPacketCount + (kMaxPacketCount - 1);  // 32,511
// Readers take a record's y as a signed word, so lines below 32,767 could not be read back.
inline constexpr unsigned kMaxHeight = 32768;

// Bytes one encoded line can need in the work buffer, coded attempt included. The final records
// take the most room when every other pixel is opaque (7 bytes per pixel, header plus one raw
// byte), or, on lines of two pixels, when both are (one record of 8 bytes); the coded attempt of
// the last span can overhang its raw form by one byte per 127 pixels.
constexpr size_t lineCapacity(unsigned width) {
  const size_t w = width;
  const size_t overhang = (w + kMaxPacketCount - 1) / kMaxPacketCount;
  const size_t alternating = (kRecordHeaderSize + 1) * ((w + 1) / 2) + overhang;
  const size_t solid = kRecordHeaderSize * ((w + kMaxSpan - 1) / kMaxSpan) + w + overhang;
  return alternating > solid ? alternating : solid;
}
inline constexpr size_t kLineBufferSize = lineCapacity(kMaxWidth);

}  // namespace gfxkit::delt

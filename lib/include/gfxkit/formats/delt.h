#pragma once
// The DELT decoder, shared by the DELT and ANIM flows.
// The DELT coder, shared by the DELT flows and the ANIM block.

#include <array>
#include <cstddef>
#include <cstdint>

#include "gfxkit/byteio.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit {

// The colours the records of a DELT store (set, never cleared, so that an ANIM gathers them).
using StoredColours = std::array<bool, 256>;

// Decodes the DELT of size bytes at offset start into picture (its palette is left alone);
// pixels no record stores are the background colour. Never reads beyond those bytes; readEnd,
// when given, gets the offset after the last of them that was read; stored, when given, gets the
// colours of the stored pixels marked (a pass over every stored pixel); storesBackground, when
// given, is set when a stored pixel has the background colour (and otherwise left alone). After
// a fault the picture holds what the records before it stored, and maybe part of the faulty one.
CodecResult decodeDelt(ByteSource& source, uint64_t start, uint32_t size, uint8_t background,
                       const DecodeLimits& limits, Picture& picture, uint64_t* readEnd = nullptr,
                       StoredColours* stored = nullptr, bool* storesBackground = nullptr);

// Run-length codes one span of n >= 1 pixels into dest, which must have room for
// n + n / 127 + 1 bytes; returns the number of bytes written.
size_t packDeltSpan(const uint8_t* source, unsigned n, uint8_t* dest);

struct EncodedLine {
  size_t bytes = 0;         // bytes of line records placed in the buffer
  uint16_t lastX = 0xFFFF;  // x of the line's last stored pixel; 0xFFFF when none
};
// All line records of one picture line (width <= delt::kMaxWidth) whose pixels are not the
// background colour; buffer holds delt::lineCapacity(width) bytes.
EncodedLine encodeDeltLine(uint8_t background, const uint8_t* line, unsigned width, uint16_t y,
                           uint8_t* buffer);

// TooWide or TooTall for a picture no DELT can hold.
CodecResult checkDeltPicture(const Picture& picture);
// One complete DELT of a picture checkDeltPicture accepted, after its 32-bit size when
// sizePrefix (an ANIM member); the header and the size are patched in at the end. helpers:
// the threads that code bands of lines besides the caller; below 0, as many as the picture's
// size earns (bandHelpers). The bytes are the same whatever the number.
void encodeDelt(ByteSink& sink, const Picture& picture, uint8_t background, bool sizePrefix = false,
                int helpers = -1);

}  // namespace gfxkit

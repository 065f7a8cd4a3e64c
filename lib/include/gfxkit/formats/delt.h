#pragma once
// The DELT decoder, shared by the DELT and ANIM flows.
// The DELT coder, shared by the DELT flows and the ANIM block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

// The rectangle of a DELT's header, inclusive: where its stored pixels lie on the screen.
struct DeltRect {
  uint16_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const DeltRect&) const = default;
};

// A whole DELT.
struct DeltFile {
  // (right + 1) x (bottom + 1) pixels of the header's rectangle, as the programs dump it: a
  // pixel no record stores has the background colour. Its palette is left black (a DELT has
  // none; the PLTT beside it in the LFD gives the colours).
  Picture picture;
  // The header's rectangle. Absent on encoding: the rectangle of the stored pixels, as gfxpack
  // writes it (all 0 when none is stored).
  std::optional<DeltRect> placement;
  uint8_t background = 0;  // the colour the pixels no record stores are given
  // One byte a pixel in the order of picture.pixels (bottom row first), 1 where a record stores
  // the pixel: what tells a stored pixel of the background colour from an unstored one. Empty
  // on encoding: every pixel not of the background colour, as gfxpack stores them.
  std::vector<uint8_t> stored;
};

struct DeltOptions {
  uint8_t background = 0;  // the colour of the pixels no record stores (the programs' /0=#)
  DecodeLimits limits;     // bound the picture the header's rectangle asks for
};

// Decodes the DELT that is all of bytes (at most its first 4 GiB less one): it ends at its end
// word, or where the bytes end between two records. Refuses: ReadFault when the bytes end inside
// the header, a record or the end word; OutOfBounds for a record outside the header's rectangle;
// BadData for a packet of no pixels; LowMemory or TooLarge when the rectangle asks for more than
// the limits allow. Each span whose packets run past its length is one SuspiciousSpan warning.
// After a fault the value holds the placement (once the header was read) and what the records
// before the fault stored, marked in `stored`.
Decoded<DeltFile> decodeDeltFile(std::span<const uint8_t> bytes, const DeltOptions& options = {});

// Writes file as one DELT: the header (placement, or the stored pixels' rectangle), a record for
// each run of stored pixels on a line from the top line down (at most delt::kMaxSpan pixels
// each, run-length coded when that is smaller), and the end word. With placement and stored
// empty these are the bytes gfxpack writes for the picture and background; a DELT gfxpack wrote
// decodes (decodeDeltFile) to a file that encodes back to its bytes. Refuses before writing
// anything: TooWide or TooTall as checkDeltPicture; OutOfBounds when the picture's pixels are not
// width x height, stored is neither empty nor one byte a pixel, or a stored pixel lies outside
// placement.
CodecResult encodeDeltFile(ByteSink& sink, const DeltFile& file);

}  // namespace gfxkit

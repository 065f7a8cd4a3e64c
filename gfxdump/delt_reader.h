#pragma once
// The DELT decoder, shared by the DELT and ANIM flows.
#include <array>
#include <cstdint>

#include "common/byteio.h"
#include "common/codec.h"
#include "common/picture.h"

namespace gfx {

// The colours the records of a DELT store (set, never cleared, so that an ANIM gathers them).
using StoredColours = std::array<bool, 256>;

// Decodes the DELT of size bytes at offset start into picture (its palette is left alone);
// pixels no record stores are the background colour. Never reads beyond those bytes; readEnd,
// when given, gets the offset after the last of them that was read; stored, when given, gets the
// colours of the stored pixels marked (a pass over every stored pixel); storesBackground, when
// given, is set when a stored pixel has the background colour (and otherwise left alone). After
// a fault the picture holds what the records before it stored, and maybe part of the faulty one.
// helpers: the threads that decode chunks of the records besides the caller, when the source
// allows shared reads; below 0, as many as the DELT's size earns (bandHelpers: none below a
// megabyte). The outcome is the same whatever the number.
CodecResult decodeDelt(ByteSource& source, uint64_t start, uint32_t size, uint8_t background,
                       const DecodeLimits& limits, Picture& picture, uint64_t* readEnd = nullptr,
                       StoredColours* stored = nullptr, bool* storesBackground = nullptr, int helpers = -1);

}  // namespace gfx

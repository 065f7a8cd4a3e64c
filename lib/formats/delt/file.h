#pragma once
// Whole DELTs inside a larger file: the ANIM's members are DELTs after their size fields.
#include <cstdint>

#include "gfxkit/byteio.h"
#include "gfxkit/formats/delt.h"
#include "gfxkit/result.h"

namespace gfxkit {

// The DELT of size bytes at start, as decodeDeltFile gives it.
Decoded<DeltFile> decodeDeltFileAt(ByteSource& source, uint64_t start, uint32_t size,
                                   const DeltOptions& options);
// What encodeDeltFile refuses before it writes anything.
CodecResult checkDeltFile(const DeltFile& file);
// A DELT checkDeltFile accepted, after its 32-bit size when sizePrefix (an ANIM member).
void writeDeltFile(ByteSink& sink, const DeltFile& file, bool sizePrefix);

}  // namespace gfxkit

#pragma once
// PNG pictures through libspng: every colour type and depth is read (palette pictures keep their
// indices, the others come in as true colour); an indexed 8-bit PNG with a 256-entry palette is
// written.
#include <span>

#include "gfxkit/byteio.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit {

// Whether this build reads and writes PNG files.
bool pngAvailable();
CodecResult decodePng(ByteSource& source, const DecodeLimits& limits, Picture& picture);
// False when the picture cannot be a PNG (no pixels: a PNG has at least one) or the build has
// no PNG library; the sink is then untouched.
bool encodePng(ByteSink& sink, const Picture& picture);
// The first bytes of a file are a PNG's (its 8-byte signature).
bool probePng(std::span<const uint8_t> head);

}  // namespace gfxkit

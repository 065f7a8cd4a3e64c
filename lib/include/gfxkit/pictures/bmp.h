#pragma once
// Windows BMP, 8 bits per pixel, uncompressed.
#include <span>

#include "gfxkit/byteio.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit {

CodecResult decodeBmp(ByteSource& source, const DecodeLimits& limits, Picture& picture);
void encodeBmp(ByteSink& sink, const Picture& picture);
// The first bytes of a file are a BMP's.
bool probeBmp(std::span<const uint8_t> head);

}  // namespace gfxkit

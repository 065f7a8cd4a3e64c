#pragma once
// Windows BMP, 8 bits per pixel, uncompressed.
#include <span>

#include "common/byteio.h"
#include "common/codec.h"
#include "common/picture.h"

namespace gfx {

CodecResult decodeBmp(ByteSource& source, const DecodeLimits& limits, Picture& picture);
void encodeBmp(ByteSink& sink, const Picture& picture);
// The first bytes of a file are a BMP's.
bool probeBmp(std::span<const uint8_t> head);

}  // namespace gfx

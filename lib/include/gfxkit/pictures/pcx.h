#pragma once
// ZSoft PCX version 5, 8 bits, one plane, 256-colour palette at the end.
#include <cstddef>
#include <cstdint>
#include <span>

#include "gfxkit/byteio.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit {

CodecResult decodePcx(ByteSource& source, const DecodeLimits& limits, Picture& picture);
void encodePcx(ByteSink& sink, const Picture& picture);
// The first bytes of a file are a PCX's (the ZSoft marker).
bool probePcx(std::span<const uint8_t> head);
// Run-length codes one row; out must hold 2 x n bytes. Returns the bytes produced.
size_t encodePcxRow(const uint8_t* row, size_t n, uint8_t* out);

}  // namespace gfxkit

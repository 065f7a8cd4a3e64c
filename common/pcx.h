#pragma once
// ZSoft PCX version 5, 8 bits, one plane, 256-colour palette at the end.
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/byteio.h"
#include "common/codec.h"
#include "common/picture.h"

namespace gfx {

struct PcxOptions {
  // The coded rows are decoded a block of this many bytes at a time (tests cross the edges).
  size_t blockSize = size_t(64) << 10;
};

CodecResult decodePcx(ByteSource& source, const DecodeLimits& limits, Picture& picture,
                      const PcxOptions& options = {});
void encodePcx(ByteSink& sink, const Picture& picture);
// The first bytes of a file are a PCX's (the ZSoft marker).
bool probePcx(std::span<const uint8_t> head);
// Run-length codes one row; out must hold 2 x n bytes. Returns the bytes produced.
size_t encodePcxRow(const uint8_t* row, size_t n, uint8_t* out);

}  // namespace gfx

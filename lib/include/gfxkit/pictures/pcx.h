#pragma once
// ZSoft PCX version 5, 8 bits, one plane, 256-colour palette at the end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit {

// The ways of decoding the coded lines, 64 bytes at a time: in plain code, with SSSE3 and with
// AVX-512 (VBMI2). Best is the last one the machine runs; every one gives the same pixels.
enum class PcxLineDecoder { Best, Portable, Ssse3, Avx512 };
// The line decoders this build and machine run, Portable first (Best is not listed).
std::vector<PcxLineDecoder> pcxLineDecoders();

struct PcxOptions {
  // The coded rows are decoded a block of this many bytes at a time (tests cross the edges).
  size_t blockSize = size_t(64) << 10;
  // The line decoder (Portable when this one does not run here).
  PcxLineDecoder decoder = PcxLineDecoder::Best;
  // The threads that decode stretches of the coded bytes besides the caller, when the source
  // allows shared reads (at most kMostReadHelpers); below 0, as many as the picture's size
  // earns (bandHelpers). The pixels and warnings are the same whatever the number.
  int helpers = -1;
};

CodecResult decodePcx(ByteSource& source, const DecodeLimits& limits, Picture& picture,
                      const PcxOptions& options = {});
void encodePcx(ByteSink& sink, const Picture& picture);
// The first bytes of a file are a PCX's (the ZSoft marker).
bool probePcx(std::span<const uint8_t> head);
// Run-length codes one row; out must hold 2 x n bytes. Returns the bytes produced.
size_t encodePcxRow(const uint8_t* row, size_t n, uint8_t* out);

// The ways of coding a row: a byte at a time, and with 16-byte (SSSE3) or 32-byte (AVX-512)
// windows. encodePcxRow takes the last one the machine runs; every one gives the same bytes.
enum class PcxRowCoder { Plain, Ssse3, Avx512 };
// The coders this build and machine run, Plain first.
std::vector<PcxRowCoder> pcxRowCoders();
// encodePcxRow with the given coder (Plain when this one does not run here).
size_t encodePcxRowWith(PcxRowCoder coder, const uint8_t* row, size_t n, uint8_t* out);

}  // namespace gfxkit

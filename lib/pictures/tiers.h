#pragma once
// The ways the PCX and PNG coders can go, open to the tests and the micro-benchmarks: the
// library picks one by itself, and every way gives the same pixels, and the same bytes where
// it writes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit {

// The ways of decoding the coded lines of a PCX, 64 bytes at a time: in plain code, with SSSE3
// and with AVX-512 (VBMI2). Best is the last one the machine runs.
enum class PcxLineDecoder { Best, Portable, Ssse3, Avx512 };
// The line decoders this build and machine run, Portable first (Best is not listed).
std::vector<PcxLineDecoder> pcxLineDecoders();

struct PcxOptions {
  // The coded rows are decoded a block of this many bytes at a time (tests cross the edges).
  size_t blockSize = size_t(64) << 10;
  // The line decoder (Portable when this one does not run here).
  PcxLineDecoder decoder = PcxLineDecoder::Best;
};
// decodePcx with these options.
CodecResult decodePcx(ByteSource& source, const DecodeLimits& limits, Picture& picture,
                      const PcxOptions& options);

// The ways of coding a PCX row: a byte at a time, and with 16-byte (SSSE3) or 32-byte (AVX-512)
// windows. encodePcxRow takes the last one the machine runs.
enum class PcxRowCoder { Plain, Ssse3, Avx512 };
// The coders this build and machine run, Plain first.
std::vector<PcxRowCoder> pcxRowCoders();
// encodePcxRow with the given coder (Plain when this one does not run here).
size_t encodePcxRowWith(PcxRowCoder coder, const uint8_t* row, size_t n, uint8_t* out);

// The PNG decoder with every row through libspng: decodePng reads the rows of the plainest files
// (8-bit indices, 8-bit RGB or RGBA; not interlaced) itself.
CodecResult decodePngPlain(ByteSource& source, const DecodeLimits& limits, Picture& picture);
// decodePng without the second try: a file the own rows do not take (DamagedPng) is not handed
// to libspng. A file of another form than theirs (16-bit, grey, interlaced) goes to libspng
// as in decodePng.
CodecResult decodePngOwn(ByteSource& source, const DecodeLimits& limits, Picture& picture);
// The coders encodePng picks from by the picture's size: the plain one (libspng, one
// thread) and the banded one (the rows cut into bands compressed on a thread each, laid end to
// end as one stream). Same rules and results as encodePng.
bool encodePngPlain(ByteSink& sink, const Picture& picture);
bool encodePngBanded(ByteSink& sink, const Picture& picture, unsigned bands, unsigned threads);
// Whether the build has libdeflate, and with it the third coder: the rows compressed at once by
// libdeflate, for the pictures too small for bands (false, and nothing written, without it).
bool pngLibdeflate();
bool encodePngWhole(ByteSink& sink, const Picture& picture);

}  // namespace gfxkit

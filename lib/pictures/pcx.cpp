#include "gfxkit/pictures/pcx.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "lib/core/bytes.h"
#include "lib/pictures/tiers.h"
#include "platform/simd.h"

namespace gfxkit {

namespace {
constexpr size_t kHeaderSize = 128;
constexpr size_t kTrailerSize = 769;  // marker byte and 768 palette bytes
constexpr size_t kOffXmin = 4, kOffYmin = 6, kOffXmax = 8, kOffYmax = 10, kOffPlanes = 65,
                 kOffBytesPerLine = 66;

// Bytes a 64-byte step of the decoder may read: the 64, a run value past them, and a copy of
// up to 64 literals from the last of them.
constexpr size_t kFastMargin = 64 + 2 + 64;
// Bytes past the end of the line a step may store: a run overshoots the line by 63 at most, and
// the AVX-512 step stores 128 pixels wherever the pixels it has end.
constexpr size_t kOvershoot = 128;

// Bit j set when byte j of the 64 at p has both top bits set (a run code, unless it is the
// value of the code before it). Little-endian words.
uint64_t topBytes(const uint8_t* p) {
  uint64_t flags = 0;
  for (unsigned k = 0; k < 8; ++k) {
    uint64_t x;
    std::memcpy(&x, p + 8 * k, 8);
    const uint64_t tops = (x & (x << 1) & 0x8080808080808080ull) >> 7;  // bit 0 of each byte
    flags |= ((tops * 0x0102040810204080ull) >> 56) << (8 * k);         // gathered into 8 bits
  }
  return flags;
}

// The run codes among the flagged bytes, when byte 0 is a code or a literal: in a stretch of
// flagged bytes the first is a code, the next its value, and so on by turns.
uint64_t runCodes(uint64_t tops) {
  constexpr uint64_t kEven = 0x5555555555555555ull;
  const uint64_t starts = tops & ~(tops << 1);
  // The stretches that start on an even bit: adding their first bits carries through them.
  const uint64_t evenStretches = tops & ~(tops + (starts & kEven));
  return (evenStretches & kEven) | (tops & ~evenStretches & ~kEven);
}

// Copies n <= 64 literals; may copy up to 64 bytes.
inline void copyLiterals(uint8_t* to, const uint8_t* from, size_t n) {
  std::memcpy(to, from, 16);
  if (n > 16) std::memcpy(to + 16, from + 16, 48);
}

// Stores a run of n <= 63 bytes v; may store up to 64 bytes.
inline void storeRun(uint8_t* to, uint8_t v, size_t n) {
  const uint64_t run = 0x0101010101010101ull * v;
  std::memcpy(to, &run, 8);
  std::memcpy(to + 8, &run, 8);
  if (n > 16)
    for (size_t k = 16; k < 64; k += 8) std::memcpy(to + k, &run, 8);
}

// One step of 64 bytes at p, which start at a code or a literal: where the codes lie follows
// from one mask of the bytes with both top bits set, so the literals between two codes are
// copied at once and the loop over the codes depends only on the mask. Stops early at the end
// of the line; returns the bytes of p taken (65 when the last code's value is p[64]).
size_t decodeStep(const uint8_t* p, uint8_t* line, size_t& count, size_t bytesPerLine) {
  uint64_t codes = runCodes(topBytes(p));
  size_t from = 0;  // the first byte of p not yet taken
  for (;;) {
    const size_t at = codes == 0 ? std::max<size_t>(from, 64) : size_t(std::countr_zero(codes));
    const size_t literals = at - from;
    copyLiterals(line + count, p + from, literals);
    const size_t room = bytesPerLine - count;
    if (literals >= room) {
      count = bytesPerLine;
      return from + room;
    }
    count += literals;
    from = at;
    if (at >= 64) return from;
    storeRun(line + count, p[at + 1], p[at] - 0xC0u);
    count += p[at] - 0xC0u;
    from += 2;
    codes &= codes - 1;
    if (count >= bytesPerLine) return from;
  }
}

// Decodes steps of 64 bytes from b + pos on while the line is not full and kFastMargin bytes
// are left before len; moves pos and returns the new count.
using BlockDecoder = size_t (*)(const uint8_t* b, size_t& pos, size_t len, uint8_t* line, size_t count,
                                size_t bytesPerLine);

size_t decodeBlocksPortable(const uint8_t* b, size_t& pos, size_t len, uint8_t* line, size_t count,
                            size_t bytesPerLine) {
  while (count < bytesPerLine && pos + kFastMargin <= len)
    pos += decodeStep(b + pos, line, count, bytesPerLine);
  return count;
}

#ifdef GFXKIT_X86_DISPATCH
// For each set of bytes to drop among eight (bit j: byte j), the shuffle that packs the others
// to the front.
struct PackTable {
  uint8_t keep[256][16];
};

constexpr PackTable makePackTable() {
  PackTable t{};
  for (unsigned m = 0; m < 256; ++m) {
    unsigned o = 0;
    for (unsigned j = 0; j < 8; ++j)
      if (!(m >> j & 1)) t.keep[m][o++] = uint8_t(j);
    for (; o < 16; ++o) t.keep[m][o] = 0x80;
  }
  return t;
}

alignas(16) constexpr PackTable kPackTable = makePackTable();

// For each four counts of 0 to 7 (key c0 + 8 c1 + 64 c2 + 512 c3), the shuffles that repeat
// byte j of four c_j times: the first 16 pixels, then the rest.
struct RepeatTable {
  uint8_t repeat[4096][32];
};

constexpr RepeatTable makeRepeatTable() {
  RepeatTable t{};
  for (unsigned key = 0; key < 4096; ++key) {
    unsigned o = 0;
    for (unsigned j = 0; j < 4; ++j)
      for (unsigned c = 0; c < (key >> (3 * j) & 7); ++c) t.repeat[key][o++] = uint8_t(j);
    for (; o < 32; ++o) t.repeat[key][o] = 0x80;
  }
  return t;
}

alignas(32) constexpr RepeatTable kRepeatTable = makeRepeatTable();

// Lays out four bytes, byte j c_j (0 to 7) times, by two shuffles.
__attribute__((target("ssse3"))) inline void repeatFour(__m128i four, uint32_t key, uint8_t* to) {
  const uint8_t* repeat = kRepeatTable.repeat[key];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_shuffle_epi8(four, _mm_load_si128(reinterpret_cast<const __m128i*>(repeat))));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16),
                   _mm_shuffle_epi8(four, _mm_load_si128(reinterpret_cast<const __m128i*>(repeat + 16))));
}

// Stores a run of n <= 63 bytes v; may store up to 64 bytes.
__attribute__((target("ssse3"))) inline void storeRunSsse3(uint8_t* to, uint8_t v, size_t n) {
  const __m128i run = _mm_set1_epi8(char(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), run);
  if (n > 16)
    for (size_t k = 16; k < 64; k += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), run);
}

// The pixels of a step of 64 bytes at p with these codes, of which runs are not escapes: one for
// each byte that is not a code (and for p[64], the value of a code in the last byte), and the
// count less one of each run.
size_t stepPixels(const uint8_t* p, uint64_t codes, uint64_t runs) {
  size_t counts = 0;
  const size_t n = size_t(std::popcount(runs));
  for (; runs != 0; runs &= runs - 1) counts += p[std::countr_zero(runs)];
  return 64 + (codes >> 63) + counts - size_t(std::popcount(codes)) - 0xC1 * n;
}

// Steps with at most this many runs (codes other than escapes) take a turn of a loop per run.
constexpr int kFewRuns = 4;

// Steps of 64 bytes, in one of three ways. When every code is an escape 0xC1 v (each byte left
// is one pixel), the bytes without their codes are packed eight at a time straight into the
// line. With few runs, the literals between two runs go out at once and each run takes a turn
// of a loop. With many, as where runs are short, each byte left has the count of pixels it
// stands for (1 for a literal, the code's count for a run's value), and four of them at a time
// are laid out by two shuffles when their counts are 0 to 7; eight with a longer run among them
// are stored a run at a time. The bytes and counts stay in registers (pieces stored and read
// back at once would wait for the stores). A step whose pixels would reach past the end of the
// line goes through decodeStep, which finds the exact end.
__attribute__((target("ssse3,popcnt"))) size_t decodeBlocksSsse3(const uint8_t* b, size_t& pos, size_t len,
                                                                 uint8_t* line, size_t count,
                                                                 size_t bytesPerLine) {
  const __m128i top = _mm_set1_epi8(char(0xC0)), escape = _mm_set1_epi8(char(0xC1));
  const __m128i one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
  const __m128i radix8 = _mm_set1_epi16(0x0801), radix64 = _mm_set1_epi32(0x00400001),
                ones16 = _mm_set1_epi16(1);
  const __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
  const __m128i bitOf = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, char(128), 1, 2, 4, 8, 16, 32, 64, char(128));
  // Room for a copy of 64 from any place a piece may start at.
  alignas(16) uint8_t packed[128] = {};
  while (count < bytesPerLine && pos + kFastMargin <= len) {
    const uint8_t* p = b + pos;
    __m128i x[4];
    uint64_t tops = 0, escapes = 0;
    for (unsigned k = 0; k < 4; ++k) {
      x[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      tops |= uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(x[k], top), top))))
              << (16 * k);
      escapes |= uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x[k], escape)))) << (16 * k);
    }
    const uint64_t codes = runCodes(tops);
    const bool lastIsCode = codes >> 63;  // its value is p[64]
    const size_t lastCount = lastIsCode ? p[63] - 0xC0u : 0;
    const size_t room = bytesPerLine - count;
    auto keepOf = [&](unsigned k) {
      return _mm_load_si128(
          reinterpret_cast<const __m128i*>(kPackTable.keep[unsigned(codes >> (8 * k)) & 0xFF]));
    };
    auto half = [](__m128i v, unsigned k) { return (k & 1) ? _mm_srli_si128(v, 8) : v; };
    if ((codes & ~escapes) == 0) {
      if (64 - size_t(std::popcount(codes)) + lastCount > room) {
        pos += decodeStep(p, line, count, bytesPerLine);
        continue;
      }
      for (unsigned k = 0; k < 8; ++k) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(line + count),
                         _mm_shuffle_epi8(half(x[k >> 1], k), keepOf(k)));
        count += 8 - size_t(std::popcount(unsigned(codes >> (8 * k)) & 0xFF));
      }
      if (lastIsCode) line[count++] = p[64];
      pos += 64 + lastIsCode;
      continue;
    }
    uint64_t runs = codes & ~escapes;
    if (std::popcount(runs) <= kFewRuns) {
      if (stepPixels(p, codes, runs) > room) {
        pos += decodeStep(p, line, count, bytesPerLine);
        continue;
      }
      // Few runs among literals: the literals between two runs go out at once.
      size_t packedCount = 0;
      for (unsigned k = 0; k < 8; ++k) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(packed + packedCount),
                         _mm_shuffle_epi8(half(x[k >> 1], k), keepOf(k)));
        packedCount += 8 - size_t(std::popcount(unsigned(codes >> (8 * k)) & 0xFF));
      }
      // A code in the last byte has its value in p[64] (a run's value is never copied from packed).
      const size_t end = lastIsCode ? 65 : 64;
      if (lastIsCode) packed[packedCount++] = p[64];
      // The bytes of p before position j that are not codes: their place in packed.
      auto packedAt = [&](size_t j) {
        return j >= 64 ? (j == 64 ? 64 - size_t(std::popcount(codes)) : packedCount)
                       : j - size_t(std::popcount(codes & ((uint64_t(1) << j) - 1)));
      };
      size_t from = 0;
      for (;;) {
        const size_t at = runs == 0 ? end : size_t(std::countr_zero(runs));
        const size_t first = packedAt(from), last = at == end ? packedCount : packedAt(at);
        copyLiterals(line + count, packed + first, last - first);
        count += last - first;
        if (at == end) break;
        storeRunSsse3(line + count, p[at + 1], p[at] - 0xC0u);
        count += p[at] - 0xC0u;
        from = at + 2;
        runs &= runs - 1;
      }
      pos += end;
      continue;
    }
    // Each byte's count: the code before it less 0xC0 for a value, else 1 (a code's own count
    // of 1 is taken off the sum).
    const uint64_t values = codes << 1;
    __m128i counted[4];
    __m128i sums = zero;
    for (unsigned k = 0; k < 4; ++k) {
      const __m128i before = k == 0 ? _mm_slli_si128(x[0], 1) : _mm_alignr_epi8(x[k], x[k - 1], 15);
      const __m128i bits = _mm_shuffle_epi8(_mm_cvtsi32_si128(int(uint16_t(values >> (16 * k)))), spread);
      const __m128i isValue = _mm_cmpeq_epi8(_mm_and_si128(bits, bitOf), bitOf);
      counted[k] = _mm_add_epi8(one, _mm_and_si128(isValue, _mm_sub_epi8(before, escape)));
      sums = _mm_add_epi64(sums, _mm_sad_epu8(counted[k], zero));
    }
    const size_t pixels = size_t(_mm_cvtsi128_si64(sums)) +
                          size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums))) -
                          size_t(std::popcount(codes)) + lastCount;
    if (pixels > room) {
      pos += decodeStep(p, line, count, bytesPerLine);
      continue;
    }
    for (unsigned k = 0; k < 8; ++k) {
      const __m128i keep = keepOf(k);
      const __m128i bytes = _mm_shuffle_epi8(half(x[k >> 1], k), keep);
      const __m128i countsOf = _mm_shuffle_epi8(half(counted[k >> 1], k), keep);
      const uint64_t eightCounts = uint64_t(_mm_cvtsi128_si64(countsOf));
      if ((eightCounts & 0xF8F8F8F8F8F8F8F8ull) == 0) {
        // The keys and the pixels of the two fours.
        const __m128i keys = _mm_madd_epi16(_mm_maddubs_epi16(countsOf, radix8), radix64);
        const __m128i fourSums = _mm_madd_epi16(_mm_maddubs_epi16(countsOf, one), ones16);
        const uint64_t twoKeys = uint64_t(_mm_cvtsi128_si64(keys));
        const uint64_t twoSums = uint64_t(_mm_cvtsi128_si64(fourSums));
        repeatFour(bytes, uint32_t(twoKeys), line + count);
        count += uint32_t(twoSums);
        repeatFour(_mm_srli_si128(bytes, 4), uint32_t(twoKeys >> 32), line + count);
        count += twoSums >> 32;
        continue;
      }
      // A run of 8 or more among the eight: a run at a time.
      const uint64_t eight = uint64_t(_mm_cvtsi128_si64(bytes));
      for (unsigned j = 0; j < 64; j += 8) {
        const __m128i run = _mm_set1_epi8(char(uint8_t(eight >> j)));
        for (size_t at = 0; at < 64; at += 16)
          _mm_storeu_si128(reinterpret_cast<__m128i*>(line + count + at), run);
        count += uint8_t(eightCounts >> j);
      }
    }
    if (lastIsCode) {
      storeRunSsse3(line + count, p[64], lastCount);
      count += lastCount;
    }
    pos += 64 + lastIsCode;
  }
  return count;
}
#endif

#ifdef GFXKIT_X86_DISPATCH
// GCC 12 takes the intrinsics' undefined sources for uninitialised reads.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define GFX_PCX_AVX512 "avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"

// The byte permutes of the AVX-512 step, made once rather than at every line.
struct StepTables {
  alignas(64) uint8_t place[64];         // byte j: j
  alignas(64) uint8_t before[64];        // byte j: j - 1
  alignas(64) uint8_t lastOfEights[64];  // byte k of each eight: the last byte of eight k
  // Byte j of eight e: within its 16 bytes, the place of byte e - 1 of its eight (none for e = 0).
  alignas(64) uint8_t eightBefore[64];
};

constexpr StepTables makeStepTables() {
  StepTables t{};
  for (unsigned j = 0; j < 64; ++j) {
    t.place[j] = uint8_t(j);
    t.before[j] = uint8_t((j - 1) & 63);
    t.lastOfEights[j] = uint8_t(8 * (j & 7) + 7);
    const unsigned eight = j / 8;
    t.eightBefore[j] = eight == 0 ? 0x80 : uint8_t(8 * (eight & 1) + eight - 1);
  }
  return t;
}

constexpr StepTables kStepTables = makeStepTables();

// One step of itemsBefore: r (a multiple of 2k) grows by k where the k-th end after it is at
// most at.
__attribute__((target(GFX_PCX_AVX512))) inline __m512i halve(__m512i r, __m512i ends, __m512i at, char k) {
  const __m512i probe = _mm512_or_si512(r, _mm512_set1_epi8(char(k - 1)));
  const __mmask64 below = _mm512_cmple_epu8_mask(_mm512_permutexvar_epi8(probe, ends), at);
  return _mm512_mask_add_epi8(r, below, r, _mm512_set1_epi8(k));
}

// For each place o of at (bytes 0 to 127), the number of the 64 sorted bytes of ends that are o or
// less, found by halving: the item whose pixels cover place o when ends holds where each item's
// pixels end (63 at most, for the places past the last item).
__attribute__((target(GFX_PCX_AVX512))) inline __m512i itemsBefore(__m512i ends, __m512i at) {
  const __mmask64 half = _mm512_cmple_epu8_mask(_mm512_permutexvar_epi8(_mm512_set1_epi8(31), ends), at);
  __m512i r = _mm512_maskz_mov_epi8(half, _mm512_set1_epi8(32));
  r = halve(r, ends, at, 16);
  r = halve(r, ends, at, 8);
  r = halve(r, ends, at, 4);
  r = halve(r, ends, at, 2);
  return halve(r, ends, at, 1);
}

// Steps of 64 bytes with AVX-512, each at the 64 bytes after the one before whatever their codes,
// so that no step waits for the last to find where it starts: a code in a step's last byte has
// its value in the next step's first byte (its pixels are laid out there). The bytes that are not
// codes are the items, a literal or a run's value, packed to the front by one compress, with
// their counts of pixels beside them (1 for a literal, the code's count for a value). When the
// items make 128 pixels or fewer, the running sums of the counts (where each item's pixels end)
// give, for each of 128 places, the item found there, and two byte permutes of the items lay out
// the pixels: no turn of a loop per run. A step of escapes and literals alone is one compress. A
// step with more pixels, where runs are long, lays out the literals between two runs by a
// compress and each run by one store. A step whose pixels would reach past the end of the line
// goes through decodeStep, which finds the exact end.
__attribute__((target(GFX_PCX_AVX512))) size_t decodeBlocksAvx512(const uint8_t* b, size_t& position,
                                                                  size_t len, uint8_t* line, size_t count,
                                                                  size_t bytesPerLine) {
  const __m512i place = _mm512_load_si512(kStepTables.place);
  const __m512i before = _mm512_load_si512(kStepTables.before);
  const __m512i lastOfEights = _mm512_load_si512(kStepTables.lastOfEights);
  const __m512i eightBefore = _mm512_load_si512(kStepTables.eightBefore);
  const __m512i ones = _mm512_set1_epi64(0x0101010101010101);
  const __m512i laterPlace = _mm512_add_epi8(place, _mm512_set1_epi8(64));
  const __m512i top = _mm512_set1_epi8(char(0xC0)), escape = _mm512_set1_epi8(char(0xC1));
  const __m512i one = _mm512_set1_epi8(1), zero = _mm512_setzero_si512();
  size_t pos = position;  // a copy the stores to line cannot alias
  bool lineEnds = false;  // the step at pos ends the line
  uint64_t carried = 0;   // 1 when the byte at pos is the value of the code before it
  while (count < bytesPerLine && pos + kFastMargin <= len) {
    const uint8_t* p = b + pos;
    const __m512i x = _mm512_loadu_si512(p);
    const uint64_t tops = _mm512_cmpge_epu8_mask(x, top);
    // Both ways the step may start, so that the choice waits for nothing but the step before.
    const uint64_t codesAfterCode = runCodes(tops & ~uint64_t(1)), codesAfterItem = runCodes(tops);
    const uint64_t codes = carried ? codesAfterCode : codesAfterItem;
    const uint64_t values = (codes << 1) | carried;
    // The byte before each byte: the code of a value.
    const __m512i previous =
        _mm512_mask_set1_epi8(_mm512_permutexvar_epi8(before, x), 1, char(p[-int(carried)]));
    const uint64_t runs = values & ~_mm512_cmpeq_epi8_mask(previous, escape);
    const size_t room = bytesPerLine - count;
    if (runs == 0) {
      // Escapes and literals: one pixel for each byte that is not a code.
      const size_t items = 64 - size_t(std::popcount(codes));
      if (items > room) {
        lineEnds = true;
        break;
      }
      _mm512_storeu_si512(line + count, _mm512_maskz_compress_epi8(~codes, x));
      count += items;
      carried = codes >> 63;
      pos += 64;
      continue;
    }
    // Each item's count: the code before it less 0xC0 for a value, else 1.
    const __m512i counted = _mm512_mask_sub_epi8(one, values, previous, top);
    const __m512i items = _mm512_maskz_compress_epi8(~codes, x);
    const __m512i counts = _mm512_maskz_compress_epi8(~codes, counted);
    // The pixels of the step, and where each item's pixels end: the running sums of the counts,
    // by multiplying each eight by 0x0101010101010101 and adding the sums of the eights before;
    // right while no sum passes 255, as in steps of 128 pixels or fewer.
    const size_t pixels = size_t(_mm512_reduce_add_epi64(_mm512_sad_epu8(counts, zero)));
    const __m512i inEight = _mm512_mullo_epi64(counts, ones);
    const __m512i eights = _mm512_mullo_epi64(_mm512_permutexvar_epi8(lastOfEights, inEight), ones);
    const __m512i ends = _mm512_add_epi8(inEight, _mm512_shuffle_epi8(eights, eightBefore));
    if (pixels > room) {
      lineEnds = true;
      break;
    }
    if (pixels <= 128) {
      _mm512_storeu_si512(line + count, _mm512_permutexvar_epi8(itemsBefore(ends, place), items));
      if (pixels > 64)
        _mm512_storeu_si512(line + count + 64, _mm512_permutexvar_epi8(itemsBefore(ends, laterPlace), items));
    } else {
      // Long runs: the literals between two runs at once, then the run.
      size_t from = 0;  // the first byte of p not yet taken
      for (uint64_t left = runs;; left &= left - 1) {
        const size_t at = left == 0 ? 64 : size_t(std::countr_zero(left));
        const uint64_t literals =
            ~codes & _bzhi_u64(~uint64_t(0), unsigned(at)) & ~_bzhi_u64(~uint64_t(0), unsigned(from));
        _mm512_storeu_si512(line + count, _mm512_maskz_compress_epi8(literals, x));
        count += size_t(std::popcount(literals));
        if (left == 0) break;
        _mm512_storeu_si512(line + count, _mm512_set1_epi8(char(p[at])));
        count += p[int(at) - 1] - 0xC0u;
        from = at + 1;
      }
      count -= pixels;  // added back below
    }
    count += pixels;
    carried = codes >> 63;
    pos += 64;
  }
  // The SSE code that runs next, here or in the caller, would pay for every instruction while
  // the upper halves of the registers are in use.
  _mm256_zeroupper();
  if (carried) {
    if (count < bytesPerLine) {
      // The run of the code before pos, with its value at pos.
      const size_t n = b[pos - 1] - 0xC0u;
      storeRun(line + count, b[pos], n);
      count += n;
      ++pos;
    } else {
      --pos;  // the line is full: the code starts the next one
    }
  }
  if (lineEnds && count < bytesPerLine) pos += decodeStep(b + pos, line, count, bytesPerLine);
  position = pos;
  return count;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

#ifdef GFXKIT_X86_DISPATCH
// What the SIMD paths of the decoder and the coder ask of the CPU (the AVX-512 decoder DQ too).
bool cpuRunsSsse3() { return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt"); }
bool cpuRunsAvx512(bool withDq) {
  return cpuRunsSsse3() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         (!withDq || __builtin_cpu_supports("avx512dq")) && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}
#endif

bool canDecode(PcxLineDecoder decoder) {
#ifdef GFXKIT_X86_DISPATCH
  if (decoder == PcxLineDecoder::Ssse3) return cpuRunsSsse3();
  if (decoder == PcxLineDecoder::Avx512) return cpuRunsAvx512(true);
#endif
  return decoder == PcxLineDecoder::Portable;
}

BlockDecoder blockDecoder(PcxLineDecoder decoder) {
  if (!canDecode(decoder)) return decodeBlocksPortable;
  switch (decoder) {
#ifdef GFXKIT_X86_DISPATCH
    case PcxLineDecoder::Ssse3:
      return decodeBlocksSsse3;
    case PcxLineDecoder::Avx512:
      return decodeBlocksAvx512;
#endif
    default:
      return decodeBlocksPortable;
  }
}

BlockDecoder pickBlockDecoder(PcxLineDecoder decoder) {
  static const BlockDecoder best = blockDecoder(pcxLineDecoders().back());
  return decoder == PcxLineDecoder::Best ? best : blockDecoder(decoder);
}

// Goes on decoding one line from the codes of b from pos to len while the line is not full and a
// code and its value are both there (a code in the last byte is left): steps of 64 bytes while
// they fit, then a code at a time. Moves pos and returns the new count. line must have
// kOvershoot bytes of room past bytesPerLine: a step may store past the line end.
size_t decodeWholeCodes(BlockDecoder decodeBlocks, const uint8_t* b, size_t& pos, size_t len, uint8_t* line,
                        size_t count, size_t bytesPerLine) {
  if constexpr (std::endian::native == std::endian::little)
    count = decodeBlocks(b, pos, len, line, count, bytesPerLine);
  while (count < bytesPerLine && pos < len) {
    const uint8_t v = b[pos];
    if (v < 0xC0) {
      line[count++] = v;
      ++pos;
    } else {
      if (pos + 1 >= len) break;
      const size_t n = v - 0xC0u;
      std::memset(line + count, b[pos + 1], n);
      count += n;
      pos += 2;
    }
  }
  return count;
}

// Pixel data read a block at a time. A short block at the end of the bytes is not an error (a
// failed transfer is, which the source remembers); past the end every byte reads as 0.
class BlockReader {
 public:
  BlockReader(ByteSource& source, uint64_t start, size_t blockSize, BlockDecoder decodeBlocks)
      : source_(source),
        next_(start),
        blockSize_(std::max<size_t>(blockSize, 1)),
        decodeBlocks_(decodeBlocks) {}
  // True once the bytes have run out.
  bool ended() {
    if (pos_ == len_ && !ended_) refill();
    return ended_;
  }
  uint8_t next() { return ended() ? 0 : block_[pos_++]; }
  // Goes on decoding one line from the buffered bytes (decodeWholeCodes), so that most bytes
  // need no check of the block's end; returns the new count.
  size_t decodeBuffered(uint8_t* line, size_t count, size_t bytesPerLine) {
    return decodeWholeCodes(decodeBlocks_, block_, pos_, len_, line, count, bytesPerLine);
  }

 private:
  void refill() {
    pos_ = 0;
    const std::span<const uint8_t> block = source_.view(next_, blockSize_);
    block_ = block.data();
    len_ = block.size();
    next_ += len_;
    if (len_ == 0) ended_ = true;
  }

  ByteSource& source_;
  uint64_t next_;
  size_t blockSize_;
  BlockDecoder decodeBlocks_;
  const uint8_t* block_ = nullptr;
  size_t pos_ = 0, len_ = 0;
  bool ended_ = false;
};
}  // namespace

bool probePcx(std::span<const uint8_t> head) { return head.size() >= 1 && head[0] == 10; }

CodecResult decodePcx(ByteSource& source, const DecodeLimits& limits, Picture& picture) {
  return decodePcx(source, limits, picture, PcxOptions{});
}

CodecResult decodePcx(ByteSource& source, const DecodeLimits& limits, Picture& picture,
                      const PcxOptions& options) {
  CodecResult result;
  SourceReader in(source);
  uint8_t h[kHeaderSize] = {};
  in.read(h, sizeof h);
  if (h[0] != 10 || h[1] != 5) return CodecResult::fail(CodecError::PcxVersion);
  if (h[3] != 8 || h[kOffPlanes] != 1) return CodecResult::fail(CodecError::PcxNot256);
  const uint64_t size = source.size();
  uint8_t trailer[kTrailerSize] = {};
  if (size >= kTrailerSize) in.readAt(size - kTrailerSize, trailer, sizeof trailer);
  if (trailer[0] == 12) {
    std::memcpy(picture.palette.rgb.data(), trailer + 1, 768);
  } else if (trailer[0] == 10) {
    for (size_t i = 0; i < 768; ++i) picture.palette.rgb[i] = uint8_t(trailer[1 + i] * 4);
  } else {
    return CodecResult::fail(CodecError::PcxNoPalette);
  }

  const uint16_t width = uint16_t(load16(h + kOffXmax) - load16(h + kOffXmin) + 1);
  const uint16_t height = uint16_t(load16(h + kOffYmax) - load16(h + kOffYmin) + 1);
  const size_t bytesPerLine = load16(h + kOffBytesPerLine);
  // A code gives 63 pixels at the most: coded bytes too few for the lines are missing pixel
  // data, found before the picture is allocated.
  result = checkPictureClaim(width, height, limits);
  if (!result.ok()) return result;
  // (The decoder reads its codes up to the file's end, the palette's bytes too when the lines
  // run into them.)
  const uint64_t coded = size > kHeaderSize ? size - kHeaderSize : 0;
  if (uint64_t(bytesPerLine) * height > coded * 63) return CodecResult::fail(CodecError::ReadFault);
  result = sizePicture(picture, width, height, limits);
  if (!result.ok()) return result;

  std::vector<uint8_t> line(bytesPerLine + kOvershoot, 0);  // room for stores past the line
  BlockReader block(source, kHeaderSize, options.blockSize, pickBlockDecoder(options.decoder));
  const size_t keep = std::min<size_t>(picture.width, bytesPerLine);
  // Lines as long as the picture's rows are decoded in place. What a run writes past a row's
  // end lands on the row above it in the image, already decoded, and is put back; the top row,
  // with no row above it, goes through the line buffer.
  const bool inPlace = bytesPerLine == picture.width && picture.width >= kOvershoot;
  uint8_t above[kOvershoot];
  for (unsigned t = 0; t < picture.height; ++t) {
    uint8_t* out = inPlace && t > 0 ? picture.topRow(t) : line.data();
    if (out != line.data()) std::memcpy(above, out + bytesPerLine, sizeof above);
    size_t count = 0;
    while (count < bytesPerLine && !block.ended()) {
      count = block.decodeBuffered(out, count, bytesPerLine);
      if (count >= bytesPerLine || block.ended()) break;
      // A code at the very end of a block: its value may come from the next block.
      const uint8_t b = block.next();
      if (b < 0xC0) {
        out[count++] = b;
      } else {
        const size_t n = b - 0xC0u;
        std::memset(out + count, block.next(), n);
        count += n;
      }
    }
    const bool ended = count < bytesPerLine && block.ended();
    // The file ended before its rows were complete: missing pixel data, a read fault (the
    // missing pixels are 0, and the rows below this one are still 0 from allocate()).
    if (ended) {
      std::memset(out + count, 0, bytesPerLine - count);
      in.markShort();
    }
    if (out != line.data()) {
      std::memcpy(out + bytesPerLine, above, sizeof above);
    } else if (keep != 0) {
      std::memcpy(picture.topRow(t), line.data(), keep);
    }
    if (ended) break;
    if (count != bytesPerLine) result.warn(CodecWarning::PcxBadLine);
  }
  if (in.failed()) result.error = CodecError::ReadFault;
  return result;
}

namespace {

#ifdef GFXKIT_X86_DISPATCH
// For each set of escaped bytes among eight (bit j: byte j is 0xC0 or above), the shuffle that
// spreads the eight bytes over their codes, and the 0xC1 escapes to lay over the gaps.
struct EscapeTables {
  uint8_t spread[256][16];
  uint8_t escapes[256][16];
};

constexpr EscapeTables makeEscapeTables() {
  EscapeTables t{};
  for (unsigned m = 0; m < 256; ++m) {
    unsigned o = 0;
    for (unsigned j = 0; j < 8; ++j) {
      if (m >> j & 1) {
        t.spread[m][o] = 0x80;  // a zero byte
        t.escapes[m][o++] = 0xC1;
      }
      t.spread[m][o++] = uint8_t(j);
    }
    for (; o < 16; ++o) t.spread[m][o] = 0x80;
  }
  return t;
}

alignas(16) constexpr EscapeTables kEscapeTables = makeEscapeTables();

// Codes eight singles (16 bytes are stored); returns the bytes of code.
__attribute__((target("ssse3,popcnt"))) inline size_t spreadSingles(__m128i x, unsigned escaped,
                                                                    uint8_t* out) {
  const __m128i spread = _mm_load_si128(reinterpret_cast<const __m128i*>(kEscapeTables.spread[escaped]));
  const __m128i escapes = _mm_load_si128(reinterpret_cast<const __m128i*>(kEscapeTables.escapes[escaped]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_shuffle_epi8(x, spread), escapes));
  return 8 + size_t(std::popcount(escaped));
}

// Codes the bytes from i on, sixteen at a time, while 17 bytes are left and no run of 17 or
// more starts; i must be the start of a run. In each window a run start gives its code byte
// 0xC0 + length and its value, where a single below 0xC0 gives the value alone; the bytes are
// packed out of the interleaved codes and values by shuffles, so short runs and singles cost no
// branch. A window codes the runs that end inside it (none longer than 16); the run still open
// at its end is coded by the next window, at that window's first byte, with the bytes it had in
// this one added to its length. The windows step by 16 whatever their bytes, so one window's
// loads never wait for the one before. Moves i past the bytes coded, to the start of a run, and
// returns the bytes of code; writes at most 2 x (bytes coded) + 32 bytes, which stays inside
// the 2 x n of out.
__attribute__((target("ssse3,popcnt"))) size_t codeWindowsSsse3(const uint8_t* s, size_t n, size_t& i,
                                                                uint8_t* out) {
  const __m128i top = _mm_set1_epi8(char(0xC0)), ones = _mm_set1_epi8(-1);
  const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // 0xC1 - j: added to the place of the end of the run that starts at j, the run's code byte.
  const __m128i codeBase = _mm_sub_epi8(_mm_set1_epi8(char(0xC1)), index);
  const __m128i first = _mm_cvtsi32_si128(0xFF);
  size_t used = 0;
  unsigned open = 0;  // bytes of the run still open, in the window before
  for (; i + 17 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
    const __m128i same = _mm_cmpeq_epi8(x, next);  // byte j does not end a run
    const unsigned ends = ~unsigned(_mm_movemask_epi8(same)) & 0xFFFF;
    const __m128i escaped = _mm_cmpeq_epi8(_mm_and_si128(x, top), top);
    if (ends == 0xFFFF && open == 0) {
      // Sixteen singles, as noise and gradients have them: spread over their escapes.
      const unsigned escapes = unsigned(_mm_movemask_epi8(escaped));
      used += spreadSingles(x, escapes & 0xFF, out + used);
      used += spreadSingles(_mm_srli_si128(x, 8), escapes >> 8, out + used);
      continue;
    }
    if (ends == 0) break;
    const unsigned last = 31u - unsigned(std::countl_zero(ends));  // the last run end inside
    // The place of the first run end at or after each byte: the smallest of the places of the
    // ends from there on.
    __m128i endAt = _mm_or_si128(index, same);
    endAt = _mm_min_epu8(endAt, _mm_alignr_epi8(ones, endAt, 1));
    endAt = _mm_min_epu8(endAt, _mm_alignr_epi8(ones, endAt, 2));
    endAt = _mm_min_epu8(endAt, _mm_alignr_epi8(ones, endAt, 4));
    endAt = _mm_min_epu8(endAt, _mm_alignr_epi8(ones, endAt, 8));
    const __m128i code = _mm_add_epi8(_mm_add_epi8(endAt, codeBase), _mm_cvtsi32_si128(int(open)));
    // Run starts: byte 0 (a start, or the open run), and every byte after an end. A start has
    // its code byte unless it is a single below 0xC0; the open run always has it.
    const __m128i starts = _mm_alignr_epi8(_mm_xor_si128(same, ones), ones, 15);
    __m128i coded = _mm_and_si128(starts, _mm_or_si128(same, escaped));
    if (open != 0) coded = _mm_or_si128(coded, first);
    // The bytes kept of the code, value pairs, up to the pair of the last end.
    const uint64_t limit = (uint64_t(1) << (2 * last + 2)) - 1;
    const uint32_t keep = uint32_t((uint32_t(_mm_movemask_epi8(_mm_unpacklo_epi8(coded, starts))) & 0xFFFF) |
                                   (uint32_t(_mm_movemask_epi8(_mm_unpackhi_epi8(coded, starts))) << 16)) &
                          uint32_t(limit);
    const __m128i pairs[2] = {_mm_unpacklo_epi8(code, x), _mm_unpackhi_epi8(code, x)};
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned kept = (keep >> (8 * k)) & 0xFF;
      const __m128i eight = (k & 1) ? _mm_srli_si128(pairs[k >> 1], 8) : pairs[k >> 1];
      const __m128i pack = _mm_load_si128(reinterpret_cast<const __m128i*>(kPackTable.keep[~kept & 0xFF]));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + used), _mm_shuffle_epi8(eight, pack));
      used += size_t(std::popcount(kept));
    }
    open = 15 - last;
  }
  i -= open;  // back to the start of the open run, which the caller codes
  return used;
}
#endif

#ifdef GFXKIT_X86_DISPATCH
// GCC 12 takes the zero-extending cast for one that may read an uninitialised register.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The windows of codeWindowsSsse3, 32 bytes at a time, with AVX-512: the run lengths by a
// scan of byte permutes, the code and value pairs packed by one compress. Left with fewer than
// 33 bytes, goes on with codeWindowsSsse3. Writes at most 2 x (bytes coded) + 64 bytes, which
// stays inside the 2 x n of out.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,lzcnt,popcnt"))) size_t
codeWindowsAvx512(const uint8_t* s, size_t n, size_t& i, uint8_t* out) {
  const __m256i top = _mm256_set1_epi8(char(0xC0)), ones = _mm256_set1_epi8(-1);
  alignas(64) uint8_t indexBytes[32], pairBytes[64];
  for (unsigned j = 0; j < 32; ++j) {
    indexBytes[j] = uint8_t(j);
    pairBytes[2 * j] = uint8_t(j);
    pairBytes[2 * j + 1] = uint8_t(64 + j);
  }
  const __m256i index = _mm256_load_si256(reinterpret_cast<const __m256i*>(indexBytes));
  // 0xC1 - j: added to the place of the end of the run that starts at j, the run's code byte.
  const __m256i codeBase = _mm256_sub_epi8(_mm256_set1_epi8(char(0xC1)), index);
  // Interleaves the codes (bytes 0 to 31 of one) with the values (of the other).
  const __m512i pairIndex = _mm512_load_si512(pairBytes);
  size_t used = 0;
  unsigned open = 0;  // bytes of the run still open, in the window before
  for (; i + 33 <= n; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 1));
    const uint32_t same = _mm256_cmpeq_epi8_mask(x, next);  // bit j: byte j does not end a run
    const uint32_t ends = ~same;
    if (ends == 0) break;
    const unsigned last = 31u - unsigned(_lzcnt_u32(ends));
    // The place of the first run end at or after each byte.
    __m256i endAt = _mm256_mask_blend_epi8(ends, ones, index);
    for (unsigned k = 1; k < 32; k *= 2) {
      const __m256i later = _mm256_mask_permutexvar_epi8(
          ones, uint32_t(~0u >> k), _mm256_add_epi8(index, _mm256_set1_epi8(char(k))), endAt);
      endAt = _mm256_min_epu8(endAt, later);
    }
    const __m256i code = _mm256_add_epi8(_mm256_add_epi8(endAt, codeBase),
                                         _mm256_zextsi128_si256(_mm_cvtsi32_si128(int(open))));
    const uint32_t starts = (ends << 1) | 1;
    const uint32_t escaped = _mm256_cmpge_epu8_mask(x, top);
    const uint32_t coded = (starts & (same | escaped)) | uint32_t(open != 0);
    const uint64_t keep =
        (_pdep_u64(coded, 0x5555555555555555ull) | _pdep_u64(starts, 0xAAAAAAAAAAAAAAAAull)) &
        (~uint64_t(0) >> (62 - 2 * last));
    const __m512i pairs =
        _mm512_permutex2var_epi8(_mm512_zextsi256_si512(code), pairIndex, _mm512_zextsi256_si512(x));
    _mm512_storeu_si512(out + used, _mm512_maskz_compress_epi8(keep, pairs));
    used += size_t(std::popcount(keep));
    open = 31 - last;
  }
  // The SSE code that runs next, here or in the caller, would pay for every instruction while
  // the upper halves of the registers are in use.
  _mm256_zeroupper();
  i -= open;  // back to the start of the open run
  if (i + 33 > n) used += codeWindowsSsse3(s, n, i, out + used);
  return used;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

using WindowCoder = size_t (*)(const uint8_t*, size_t, size_t&, uint8_t*);

WindowCoder windowCoder(PcxRowCoder coder) {
  switch (coder) {
#ifdef GFXKIT_X86_DISPATCH
    case PcxRowCoder::Ssse3:
      return codeWindowsSsse3;
    case PcxRowCoder::Avx512:
      return codeWindowsAvx512;
#endif
    default:
      return nullptr;
  }
}

bool canRun(PcxRowCoder coder) {
#ifdef GFXKIT_X86_DISPATCH
  if (coder == PcxRowCoder::Ssse3) return cpuRunsSsse3();
  if (coder == PcxRowCoder::Avx512) return cpuRunsAvx512(false);
#endif
  return coder == PcxRowCoder::Plain;
}

PcxRowCoder bestRowCoder() {
  const std::vector<PcxRowCoder> coders = pcxRowCoders();
  return coders.back();
}

size_t encodeRow(WindowCoder codeWindows, const uint8_t* s, size_t n, uint8_t* out) {
  size_t used = 0;
  size_t i = 0;
  while (i < n) {
    // At a run's start: the windows code on up to a long run or the row's last bytes.
    if (codeWindows != nullptr && i + 17 <= n) used += codeWindows(s, n, i, out + used);
    const uint8_t v = s[i];
    if (i + 1 == n || s[i + 1] != v) {
      // Noise has bytes of 0xC0 and above at random, which no predictor guesses, so the
      // escape costs no branch.
      const size_t coded = v >= 0xC0;
      out[used] = 0xC1;
      out[used + coded] = v;
      used += 1 + coded;
      ++i;
      continue;
    }
    size_t k = 2;
    if constexpr (std::endian::native == std::endian::little) {
      // The run's length eight bytes at a time.
      const uint64_t run = 0x0101010101010101ull * v;
      for (; i + k + 8 <= n; k += 8) {
        uint64_t x;
        std::memcpy(&x, s + i + k, 8);
        if (x != run) {
          k += size_t(std::countr_zero(x ^ run)) >> 3;
          break;
        }
      }
    }
    while (i + k < n && s[i + k] == v) ++k;
    for (size_t full = k / 63; full > 0; --full) {
      out[used++] = 0xFF;
      out[used++] = v;
    }
    if (k % 63) {
      out[used++] = uint8_t(0xC0 + k % 63);
      out[used++] = v;
    }
    i += k;
  }
  return used;
}

}  // namespace

std::vector<PcxLineDecoder> pcxLineDecoders() {
  std::vector<PcxLineDecoder> decoders;
  for (PcxLineDecoder d : {PcxLineDecoder::Portable, PcxLineDecoder::Ssse3, PcxLineDecoder::Avx512})
    if (canDecode(d)) decoders.push_back(d);
  return decoders;
}

std::vector<PcxRowCoder> pcxRowCoders() {
  std::vector<PcxRowCoder> coders;
  for (PcxRowCoder c : {PcxRowCoder::Plain, PcxRowCoder::Ssse3, PcxRowCoder::Avx512})
    if (canRun(c)) coders.push_back(c);
  return coders;
}

size_t encodePcxRowWith(PcxRowCoder coder, const uint8_t* row, size_t n, uint8_t* out) {
  return encodeRow(canRun(coder) ? windowCoder(coder) : nullptr, row, n, out);
}

size_t encodePcxRow(const uint8_t* row, size_t n, uint8_t* out) {
  static const WindowCoder codeWindows = windowCoder(bestRowCoder());
  return encodeRow(codeWindows, row, n, out);
}

void encodePcx(ByteSink& sink, const Picture& picture) {
  uint8_t h[kHeaderSize] = {};
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = 8;
  store16(h + kOffXmax, uint16_t(picture.width - 1));
  store16(h + kOffYmax, uint16_t(picture.height - 1));
  store16(h + 12, 320);
  store16(h + 14, 200);
  h[64] = 0x13;
  h[kOffPlanes] = 1;
  store16(h + kOffBytesPerLine, picture.width);
  store16(h + 68, 1);
  store16(h + 70, 300);
  store16(h + 72, 300);
  sink.write(h, sizeof h);
  // Rows are coded into the sink's room a few at a time; the sink gathers them into its big
  // transfers, whose pieces end on aligned positions when the room asked for is small.
  const size_t worstRow = 2 * size_t(picture.width) + 1;
  // A small picture's room is no bigger than its coded rows can be.
  const size_t room = std::max(worstRow, std::min(kSinkStep, worstRow * picture.height));
  std::span<uint8_t> coded;
  size_t used = 0;
  for (unsigned r = picture.height; r-- > 0;) {
    if (coded.size() - used < worstRow) {
      if (!coded.empty()) sink.commit(used);
      coded = sink.reserve(room);
      used = 0;
    }
    used += encodePcxRow(picture.row(r), picture.width, coded.data() + used);
  }
  if (!coded.empty()) sink.commit(used);
  const uint8_t marker = 12;
  sink.write(&marker, 1);
  sink.write(picture.palette.rgb.data(), 768);
}

}  // namespace gfxkit

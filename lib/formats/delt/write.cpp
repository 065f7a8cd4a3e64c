#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <vector>

#include "gfxkit/formats/delt.h"
#include "lib/core/bands.h"
#include "lib/core/bytes.h"
#include "lib/formats/delt/layout.h"
#include "platform/simd.h"

namespace gfxkit {

namespace {

uint8_t* emitLiteral(const uint8_t* s, size_t k, uint8_t* d) {
  for (; k >= delt::kMaxPacketCount; k -= delt::kMaxPacketCount) {
    *d++ = delt::kFullLiteral;
    std::memcpy(d, s, delt::kMaxPacketCount);
    d += delt::kMaxPacketCount;
    s += delt::kMaxPacketCount;
  }
  if (k > 0) {
    *d++ = uint8_t(2 * k);
    std::memcpy(d, s, k);
    d += k;
  }
  return d;
}

uint8_t* emitRun(uint8_t v, size_t k, uint8_t* d) {
  for (; k >= delt::kMaxPacketCount; k -= delt::kMaxPacketCount) {
    *d++ = delt::kFullRun;
    *d++ = v;
  }
  if (k > 0) {
    *d++ = uint8_t(2 * k + 1);
    *d++ = v;
  }
  return d;
}

}  // namespace

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

uint64_t load64(const uint8_t* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

// The bytes of x that are 0 have their top bit set in the result; the lowest set bit is always
// a zero byte of x (borrows only reach the bytes above one).
uint64_t zeroBytes(uint64_t x) { return (x - kOnes) & ~x & kHighs; }

// The first i in [from, n - 2) where s[i], s[i + 1] and s[i + 2] are equal (the start of a run
// worth coding), or n when there is none. Eight starts at a time, as words.
size_t nextRunStart(const uint8_t* s, size_t from, size_t n) {
  size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 10 <= n; i += 8) {
      const uint64_t a = load64(s + i), b = load64(s + i + 1), c = load64(s + i + 2);
      if (const uint64_t z = zeroBytes((a ^ b) | (b ^ c)); z != 0)
        return i + (size_t(std::countr_zero(z)) >> 3);
    }
  }
  for (; i + 2 < n; ++i)
    if (s[i] == s[i + 1] && s[i + 1] == s[i + 2]) return i;
  return n;
}

// The end of the bytes from `from` on that equal (or, with equal false, differ from) v.
size_t scanWhile(const uint8_t* s, size_t from, size_t n, uint8_t v, bool equal) {
  size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t run = kOnes * v;
    for (; i + 8 <= n; i += 8) {
      const uint64_t x = load64(s + i) ^ run;  // zero bytes: equal to v
      const uint64_t stop = equal ? x : zeroBytes(x);
      if (stop != 0) {
        // For "equal", the first non-zero byte of x stops; for "differ", the first zero byte.
        return i + (size_t(std::countr_zero(stop)) >> 3);
      }
    }
  }
  while (i < n && (s[i] == v) == equal) ++i;
  return i;
}

}  // namespace

size_t packDeltSpan(const uint8_t* s, unsigned n, uint8_t* dest) {
  uint8_t* d = dest;
  size_t literalStart = 0;
  // Runs of three or more equal pixels are coded as runs, the pixels between them as literals:
  // the first three equal pixels after a run start one (a run of two stays in its literal).
  for (size_t p = nextRunStart(s, 0, n); p < n; p = nextRunStart(s, literalStart, n)) {
    const size_t q = scanWhile(s, p + 3, n, s[p], true);
    if (p > literalStart) d = emitLiteral(s + literalStart, p - literalStart, d);
    d = emitRun(s[p], q - p, d);
    literalStart = q;
  }
  if (n > literalStart) d = emitLiteral(s + literalStart, n - literalStart, d);
  return size_t(d - dest);
}

namespace {

// One bit per pixel of a line, 64 pixels a word: which pixels are the background colour, and
// where three equal pixels start (bit i: line[i] == line[i + 1] == line[i + 2], i + 2 < width).
// Past the line the background bits may be anything; a zero word follows both masks.
constexpr size_t kMaskWords = (delt::kMaxWidth + 63) / 64 + 1;
struct LineMasks {
  uint64_t background[kMaskWords];
  uint64_t run[kMaskWords];
};

// The masks of the 64 pixels at p, which has 66 readable bytes.
#ifdef GFXKIT_SSE2
inline void maskBlock(const uint8_t* p, __m128i background, uint64_t& bg, uint64_t& run) {
  uint64_t b = 0, r = 0;
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i n1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + 1));
    const __m128i n2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + 2));
    const __m128i equal = _mm_and_si128(_mm_cmpeq_epi8(a, n1), _mm_cmpeq_epi8(n1, n2));
    b |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, background)))) << (16 * k);
    r |= uint64_t(uint32_t(_mm_movemask_epi8(equal))) << (16 * k);
  }
  bg = b;
  run = r;
}
#else
// The top bit of every byte of x that is 0, exactly (no borrows between bytes).
inline uint64_t zeroTops(uint64_t x) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}
// The top bits of the eight bytes, gathered into bits 0 to 7.
inline uint64_t gatherTops(uint64_t tops) { return ((tops >> 7) * 0x0102040810204080ull) >> 56; }

inline uint64_t loadLittle64(const uint8_t* p) {
  uint64_t x = 0;
  for (unsigned i = 0; i < 8; ++i) x |= uint64_t(p[i]) << (8 * i);
  return x;
}

inline void maskBlock(const uint8_t* p, uint64_t background, uint64_t& bg, uint64_t& run) {
  uint64_t b = 0, r = 0;
  for (unsigned k = 0; k < 8; ++k) {
    const uint64_t a = loadLittle64(p + 8 * k), n1 = loadLittle64(p + 8 * k + 1),
                   n2 = loadLittle64(p + 8 * k + 2);
    b |= gatherTops(zeroTops(a ^ background)) << (8 * k);
    r |= gatherTops(zeroTops((a ^ n1) | (n1 ^ n2))) << (8 * k);
  }
  bg = b;
  run = r;
}
#endif

void buildMasks(const uint8_t* line, size_t width, uint8_t background, LineMasks& m) {
#ifdef GFXKIT_SSE2
  const __m128i bgv = _mm_set1_epi8(char(background));
#else
  const uint64_t bgv = kOnes * background;
#endif
  size_t i = 0, w = 0;
  for (; i + 66 <= width; i += 64, ++w) maskBlock(line + i, bgv, m.background[w], m.run[w]);
  if (i < width) {
    // The last pixels through a copy with room behind them; the run bits this gives past the
    // line are cleared below.
    uint8_t tail[2 * 64 + 2] = {};
    std::memcpy(tail, line + i, width - i);
    for (size_t t = 0; i + t < width; t += 64, ++w) maskBlock(tail + t, bgv, m.background[w], m.run[w]);
  }
  m.background[w] = m.run[w] = 0;
  // No run starts in the last two pixels, nor past the line.
  const size_t stop = width >= 2 ? width - 2 : 0;
  m.run[stop >> 6] &= (uint64_t(1) << (stop & 63)) - 1;
  for (size_t v = (stop >> 6) + 1; v < w; ++v) m.run[v] = 0;
}

// The first i in [from, end) whose bit is set (or, with set false, clear), or end when none is.
template <bool set>
inline size_t nextBit(const uint64_t* mask, size_t from, size_t end) {
  if (from >= end) return end;
  size_t w = from >> 6;
  uint64_t x = (set ? mask[w] : ~mask[w]) & (~uint64_t(0) << (from & 63));
  while (x == 0) {
    if (++w << 6 >= end) return end;
    x = set ? mask[w] : ~mask[w];
  }
  return std::min(end, (w << 6) + size_t(std::countr_zero(x)));
}

// Copies k bytes; in 16-byte pieces when both sides have room for the rounded-up count.
inline uint8_t* copyLiteral(uint8_t* d, const uint8_t* s, size_t k, const uint8_t* sEnd,
                            const uint8_t* dEnd) {
  const size_t rounded = (k + 15) & ~size_t(15);
  if (size_t(sEnd - s) >= rounded && size_t(dEnd - d) >= rounded) {
    for (size_t j = 0; j < k; j += 16) std::memcpy(d + j, s + j, 16);
  } else {
    std::memcpy(d, s, k);
  }
  return d + k;
}

inline uint8_t* literalPackets(const uint8_t* s, size_t k, uint8_t* d, const uint8_t* sEnd,
                               const uint8_t* dEnd) {
  for (; k >= delt::kMaxPacketCount; k -= delt::kMaxPacketCount, s += delt::kMaxPacketCount) {
    *d++ = delt::kFullLiteral;
    d = copyLiteral(d, s, delt::kMaxPacketCount, sEnd, dEnd);
  }
  if (k > 0) {
    *d++ = uint8_t(2 * k);
    d = copyLiteral(d, s, k, sEnd, dEnd);
  }
  return d;
}

// The coded form of the span [x, e) of the line, the runs taken from the mask: the same packets
// as packDeltSpan. Runs start below lastStart, the first at p. Nothing is written past dEnd,
// nothing read past sEnd.
size_t codeSpan(const uint8_t* line, const uint64_t* run, size_t x, size_t e, size_t lastStart, size_t p,
                uint8_t* dest, const uint8_t* sEnd, const uint8_t* dEnd) {
  uint8_t* d = dest;
  size_t literalStart = x;
  // The 64 bits of the run mask from p on; after a run, what is left of them is carried on to
  // the next run's start (avail of them hold), and the mask is read again only when that runs out.
  auto bitsFrom = [run](size_t at) {
    const unsigned b = unsigned(at & 63);
    return (run[at >> 6] >> b) | ((run[(at >> 6) + 1] << 1) << (63 - b));
  };
  uint64_t window = bitsFrom(p);
  unsigned avail = 64;
  while (p < lastStart) {
    // The run goes on while three equal pixels start; the first start that fails is two pixels
    // before its end.
    const unsigned ones = unsigned(std::countr_one(window));
    const size_t q = (ones < avail ? std::min(p + ones, lastStart) : nextBit<false>(run, p, lastStart)) +
                     (delt::kMinRun - 1);
    const size_t k = p - literalStart, r = q - p;
    if (k <= 32 && r < delt::kMaxPacketCount && size_t(sEnd - (line + literalStart)) >= 32 &&
        size_t(dEnd - d) >= 1 + 32 + 2) {
      // The common case without a branch: a literal of at most 32 pixels (none when k is 0: the
      // run's packet then lands on its place) and a run of one packet.
      d[0] = uint8_t(2 * k);
      std::memcpy(d + 1, line + literalStart, 32);
      d += k != 0 ? k + 1 : 0;
      d[0] = uint8_t(2 * r + 1);
      d[1] = line[p];
      d += 2;
    } else {
      if (k > 0) d = literalPackets(line + literalStart, k, d, sEnd, dEnd);
      d = emitRun(line[p], r, d);
    }
    literalStart = q;
    const unsigned used = ones + (delt::kMinRun - 1);
    const uint64_t rest = used < avail ? window >> used : 0;
    if (rest != 0) {
      const unsigned gap = unsigned(std::countr_zero(rest));
      p = std::min(lastStart, q + gap);
      window = rest >> gap;
      avail -= used + gap;
    } else {
      p = nextBit<true>(run, q, lastStart);
      if (p < lastStart) window = bitsFrom(p);
      avail = 64;
    }
  }
  if (e > literalStart) d = literalPackets(line + literalStart, e - literalStart, d, sEnd, dEnd);
  return size_t(d - dest);
}

}  // namespace

EncodedLine encodeDeltLine(uint8_t background, const uint8_t* line, unsigned width, uint16_t y,
                           uint8_t* buffer) {
  EncodedLine result;
  if (width == 0) return result;
  LineMasks masks;
  buildMasks(line, width, background, masks);
  const uint8_t* const lineEnd = line + width;
  const uint8_t* const bufferEnd = buffer + delt::lineCapacity(width);
  size_t pos = 0;
  for (;;) {
    const size_t x = nextBit<false>(masks.background, pos, width);
    if (x == width) break;
    pos = nextBit<true>(masks.background, x, std::min<size_t>(width, x + delt::kMaxSpan));
    const size_t n = pos - x;
    uint8_t* record = buffer + result.bytes;
    uint8_t* data = record + delt::kRecordHeaderSize;
    store16(record + delt::kX, uint16_t(x));
    store16(record + delt::kY, y);
    // Runs start before the span's last two pixels. A span without one codes larger than raw;
    // otherwise the coded attempt goes straight into the buffer, and a raw copy replaces it
    // unless it is smaller.
    const size_t lastStart = n >= delt::kMinRun ? pos - (delt::kMinRun - 1) : x;
    const size_t firstRun = nextBit<true>(masks.run, x, lastStart);
    const size_t coded = firstRun < lastStart ? codeSpan(line, masks.run, x, pos, lastStart, firstRun, data,
                                                         lineEnd, bufferEnd)
                                              : n;
    if (coded < n) {
      store16(record + delt::kSizeAndFlag, uint16_t(2 * n + delt::kCodedFlag));
      result.bytes += delt::kRecordHeaderSize + coded;
    } else {
      std::memcpy(data, line + x, n);
      store16(record + delt::kSizeAndFlag, uint16_t(2 * n));
      result.bytes += delt::kRecordHeaderSize + n;
    }
    result.lastX = uint16_t(pos - 1);
  }
  return result;
}

CodecResult checkDeltPicture(const Picture& picture) {
  if (picture.width > delt::kMaxWidth) return CodecResult::fail(CodecError::TooWide);
  if (picture.height > delt::kMaxHeight) return CodecResult::fail(CodecError::TooTall);
  return {};
}

namespace {

constexpr uint16_t kNone = 0xFFFF;

// The picture's part that its records store: the header's bounds.
struct DeltBounds {
  uint16_t left = kNone, top = kNone, right = kNone, bottom = kNone;

  void addLine(uint16_t y, uint16_t firstX, uint16_t lastX) {
    if (top == kNone) top = y;
    bottom = y;
    if (firstX < left) left = firstX;
    if (right == kNone || lastX > right) right = lastX;
  }
  // The bounds of lines further down.
  void add(const DeltBounds& below) {
    if (below.top == kNone) return;
    if (top == kNone) top = below.top;
    bottom = below.bottom;
    left = std::min(left, below.left);
    if (right == kNone || below.right > right) right = below.right;
  }
};

// Codes line y's records into room; false when it has none.
bool codeLine(const Picture& picture, uint8_t background, unsigned y, uint8_t* room, DeltBounds& bounds,
              size_t& bytes) {
  const EncodedLine line = encodeDeltLine(background, picture.topRow(y), picture.width, uint16_t(y), room);
  bytes = line.bytes;
  if (line.bytes == 0) return false;
  bounds.addLine(uint16_t(y), load16(room + delt::kX), line.lastX);
  return true;
}

// A big picture's lines in bands of some 32 KiB of pixels, coded on helper threads.
class DeltBands final : public BandCoder {
 public:
  // The lines from first on.
  DeltBands(ByteSink& sink, const Picture& picture, uint8_t background, unsigned first, DeltBounds& bounds)
      : sink_(sink),
        picture_(picture),
        background_(background),
        first_(first),
        lines_(std::max(1u, (32u << 10) / std::max(1u, unsigned(picture.width)))),
        bounds_(bounds),
        bandBounds_((picture.height - first + lines_ - 1) / lines_) {}

  size_t count() const { return bandBounds_.size(); }
  size_t capacity() const { return size_t(lines_) * delt::lineCapacity(picture_.width); }

  size_t code(size_t band, uint8_t* room) override {
    const unsigned first = first_ + unsigned(band) * lines_;
    const unsigned end = std::min<unsigned>(picture_.height, first + lines_);
    size_t used = 0;
    for (unsigned y = first; y < end; ++y) {
      size_t bytes = 0;
      if (codeLine(picture_, background_, y, room + used, bandBounds_[band], bytes)) used += bytes;
    }
    return used;
  }

  void take(size_t band, const uint8_t* bytes, size_t count) override {
    if (count != 0) sink_.write(bytes, count);
    bounds_.add(bandBounds_[band]);
  }

 private:
  ByteSink& sink_;
  const Picture& picture_;
  const uint8_t background_;
  const unsigned first_, lines_;
  DeltBounds& bounds_;
  std::vector<DeltBounds> bandBounds_;
};

// Codes lines first to end - 1 straight into the sink's room, one line after another; returns
// the nanoseconds the coding took when timed (the sink's own time left out), else 0.
double codeLines(ByteSink& sink, const Picture& picture, uint8_t background, unsigned first, unsigned end,
                 DeltBounds& bounds, bool timed = false) {
  using Clock = std::chrono::steady_clock;
  const size_t capacity = delt::lineCapacity(picture.width);
  Clock::duration coding{};
  for (unsigned y = first; y < end; ++y) {
#if defined(__GNUC__)
    // The next line is asked for while this one is coded: the lines lie apart in memory.
    if (y + 1 < end) {
      const uint8_t* next = picture.topRow(y + 1);
      for (size_t i = 0; i < picture.width; i += 64) __builtin_prefetch(next + i, 0, 3);
    }
#endif
    uint8_t* room = sink.reserve(capacity).data();
    const Clock::time_point start = timed ? Clock::now() : Clock::time_point{};
    size_t bytes = 0;
    const bool stored = codeLine(picture, background, y, room, bounds, bytes);
    if (timed) coding += Clock::now() - start;
    if (stored) sink.commit(bytes);
  }
  return std::chrono::duration<double, std::nano>(coding).count();
}

// The coder's time per byte it makes above which helpers make the run quicker: drawn art with
// short runs costs the coder more per byte than the output takes, noise and long runs less.
constexpr double kBandedNanosecondsPerByte = 0.5;

}  // namespace

void encodeDelt(ByteSink& sink, const Picture& picture, uint8_t background, bool sizePrefix, int helpers) {
  const uint64_t start = sink.position();
  if (sizePrefix) sink.fill(4);
  const uint64_t headerAt = sink.position();
  sink.fill(delt::kHeaderSize);
  DeltBounds bounds;
  // A big picture's first sixteenth is coded here, and timed: when the coder is slower than
  // the output takes its bytes (on drawn art with short runs), the rest is coded in bands on
  // helper threads; on noise and long runs the output is the slower, and helpers only cost.
  const unsigned threads =
      helpers < 0 ? bandHelpers(uint64_t(picture.width) * picture.height) : unsigned(helpers);
  const unsigned probe =
      threads > 0 ? std::min<unsigned>(picture.height, std::max(1u, picture.height / 16u)) : picture.height;
  const uint64_t probeStart = sink.position();
  const double nanoseconds = codeLines(sink, picture, background, 0, probe, bounds, probe < picture.height);
  if (probe < picture.height) {
    const uint64_t bytes = std::max<uint64_t>(1, sink.position() - probeStart);
    if (helpers > 0 || nanoseconds >= kBandedNanosecondsPerByte * double(bytes)) {
      DeltBands bands(sink, picture, background, probe, bounds);
      codeBands(bands, bands.count(), bands.capacity(), threads);
    } else {
      codeLines(sink, picture, background, probe, picture.height, bounds);
    }
  }
  sink.fill(delt::kEndWordSize);
  if (bounds.left == kNone) bounds = DeltBounds{0, 0, 0, 0};
  uint8_t header[delt::kHeaderSize];
  store16(header + delt::kLeft, bounds.left);
  store16(header + delt::kTop, bounds.top);
  store16(header + delt::kRight, bounds.right);
  store16(header + delt::kBottom, bounds.bottom);
  sink.patch(headerAt, header);
  if (sizePrefix) {
    uint8_t size[4];
    store32(size, uint32_t(sink.position() - headerAt));
    sink.patch(start, size);
  }
}

}  // namespace gfxkit

#include "gfxpack/delt_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/bytes.h"
#include "common/formats/delt.h"

namespace gfx {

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

EncodedLine encodeDeltLine(uint8_t background, const uint8_t* line, unsigned width, uint16_t y,
                           uint8_t* buffer) {
  EncodedLine result;
  unsigned pos = 0;
  while (pos < width) {
    pos = unsigned(scanWhile(line, pos, width, background, true));
    if (pos == width) break;
    const unsigned x = pos;
    pos = unsigned(
        scanWhile(line, pos, std::min<size_t>(width, size_t(x) + delt::kMaxSpan), background, false));
    const unsigned n = pos - x;
    uint8_t* record = buffer + result.bytes;
    uint8_t* data = record + delt::kRecordHeaderSize;
    store16(record + delt::kX, uint16_t(x));
    store16(record + delt::kY, y);
    // The coded attempt goes straight into the buffer; a raw copy replaces it unless it is smaller.
    const size_t coded = packDeltSpan(line + x, n, data);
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

void encodeDelt(ByteSink& sink, const Picture& picture, uint8_t background, bool sizePrefix) {
  const uint64_t start = sink.position();
  if (sizePrefix) sink.fill(4);
  const uint64_t headerAt = sink.position();
  sink.fill(delt::kHeaderSize);
  constexpr uint16_t kNone = 0xFFFF;
  uint16_t left = kNone, top = kNone, right = kNone, bottom = kNone;
  const size_t capacity = delt::lineCapacity(picture.width);
  for (unsigned y = 0; y < picture.height; ++y) {
    // Each line's records are coded straight into the sink's room.
    uint8_t* room = sink.reserve(capacity).data();
    const EncodedLine line = encodeDeltLine(background, picture.topRow(y), picture.width, uint16_t(y), room);
    if (line.bytes == 0) continue;
    if (top == kNone) top = uint16_t(y);
    bottom = uint16_t(y);
    const uint16_t firstX = load16(room + delt::kX);
    if (firstX < left) left = firstX;
    if (right == kNone || line.lastX > right) right = line.lastX;
    sink.commit(line.bytes);
  }
  sink.fill(delt::kEndWordSize);
  if (left == kNone) left = top = right = bottom = 0;
  uint8_t header[delt::kHeaderSize];
  store16(header + delt::kLeft, left);
  store16(header + delt::kTop, top);
  store16(header + delt::kRight, right);
  store16(header + delt::kBottom, bottom);
  sink.patch(headerAt, header);
  if (sizePrefix) {
    uint8_t size[4];
    store32(size, uint32_t(sink.position() - headerAt));
    sink.patch(start, size);
  }
}

}  // namespace gfx

#include "gfxdump/delt_reader.h"

#include <algorithm>
#include <cstring>

#include "common/bytes.h"
#include "common/formats/delt.h"

#if defined(__SSE2__) && !defined(GFXKIT_PORTABLE)
#define GFX_DELT_SSE2 1
#include <emmintrin.h>
#else
#define GFX_DELT_SSE2 0
#endif

namespace gfx {

namespace {

// The DELT's bytes in order, through views of no more than the DELT has left, so that small
// reads cost no transfer and nothing past the declared size is ever read.
class DeltStream {
 public:
  DeltStream(ByteSource& source, uint64_t start, uint32_t size)
      : source_(source), next_(start), left_(size) {}

  bool atEnd() const { return pos_ == end_ && left_ == 0; }
  // True once the DELT (or the bytes) has run out; every later read fails too.
  bool failed() const { return failed_; }
  // The bytes ran out before the DELT's size did.
  bool cutShort() const { return cutShort_; }
  // The offset after the last byte fetched.
  uint64_t fetchedEnd() const { return next_; }
  bool sourceFailed() const { return source_.failed(); }

  bool byte(uint8_t& value) {
    if (pos_ == end_ && !refill()) return false;
    value = block_[pos_++];
    return true;
  }

  bool word(uint16_t& value) {
    uint8_t b[2];
    if (!read(b, 2)) return false;
    value = load16(b);
    return true;
  }

  // The bytes fetched and not yet taken: at most what the DELT has left, maybe fewer.
  const uint8_t* ready(size_t& count) const {
    count = end_ - pos_;
    return block_ + pos_;
  }
  // Takes count <= the ready bytes.
  void take(size_t count) { pos_ += count; }

  // Copies count bytes to dest, or drops them when dest is null.
  bool read(uint8_t* dest, size_t count) {
    while (count > 0) {
      if (pos_ == end_ && !refill()) return false;
      const size_t piece = std::min(count, end_ - pos_);
      if (dest) {
        std::memcpy(dest, block_ + pos_, piece);
        dest += piece;
      }
      pos_ += piece;
      count -= piece;
    }
    return true;
  }

 private:
  bool refill() {
    if (failed_ || left_ == 0) return fail();
    const size_t want = size_t(std::min<uint64_t>(kBlock, left_));
    const std::span<const uint8_t> got = source_.view(next_, want);
    block_ = got.data();
    next_ += got.size();
    left_ -= uint32_t(want);
    pos_ = 0;
    end_ = got.size();
    if (got.size() < want) {
      left_ = 0;  // the bytes ended first
      cutShort_ = true;
    }
    return end_ > 0 || fail();
  }
  bool fail() {
    failed_ = true;
    return false;
  }

  static constexpr size_t kBlock = size_t(64) << 10;
  ByteSource& source_;
  uint64_t next_;
  uint32_t left_;  // bytes of the DELT not yet fetched
  const uint8_t* block_ = nullptr;
  size_t pos_ = 0, end_ = 0;
  bool failed_ = false, cutShort_ = false;
};

// What the records store besides the pixels: whether one of them has the background colour,
// and, when colours is given, the colour of each.
class StoredNotes {
 public:
  StoredNotes(uint8_t background, StoredColours* colours, bool* storesBackground)
      : background_(background), colours_(colours), storesBackground_(storesBackground) {}
  // The n pixels a record has stored at out.
  void note(const uint8_t* out, size_t n) {
    if (colours_)
      for (size_t i = 0; i < n; ++i) (*colours_)[out[i]] = true;
    if (storesBackground_ && !*storesBackground_ && std::memchr(out, background_, n) != nullptr)
      *storesBackground_ = true;
  }

 private:
  uint8_t background_;
  StoredColours* colours_;
  bool* storesBackground_;
};

// Bytes a coded span of n pixels can take: a packet gives at least one pixel for at most two
// bytes, and the last literal may run 126 pixels past the span's end.
constexpr size_t codedBound(size_t n) { return 2 * n + 2 * delt::kMaxPacketCount; }
// Bytes the packet copies below may read or write past the end of what they take or give.
constexpr size_t kPiece = 16;

// Copies count bytes exactly, in pieces of at most 16 without a library call; from advances
// 1 a piece (a literal), or 0 (16 bytes of a run, repeated).
inline void copyExact(uint8_t* to, const uint8_t* from, size_t count, size_t advance) {
  if (count >= 16) {
    size_t i = 0;
    for (; i + 16 < count; i += 16) std::memcpy(to + i, from + i * advance, 16);
    std::memcpy(to + count - 16, from + (count - 16) * advance, 16);
  } else if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + (count - 8) * advance, 8);
  } else if (count >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + (count - 4) * advance, 4);
  } else if (count >= 2) {
    std::memcpy(to, from, 2);
    std::memcpy(to + count - 2, from + (count - 2) * advance, 2);
  } else if (count == 1) {
    to[0] = from[0];
  }
}

// The packets of a coded span of n pixels into out, from bytes b that hold codedBound(n) +
// 2 x kPiece bytes; false on a packet of no pixels. done gets the pixels the packets gave (n or
// more), used the bytes they took. Pieces of 16 or 32 bytes are moved while they stay in the span:
// the pixels they overshoot are given by the packets after. A literal of k bytes is copied
// as it stands, a run spread, whatever the packet runs past the span is dropped.
bool decodePackets(const uint8_t* b, uint8_t* out, int32_t n, int32_t& done, size_t& used) {
  const uint8_t* const first = b;
  int32_t d = 0;
  while (d < n) {
    const uint8_t control = *b++;
    const int32_t k = control >> 1;
    if (k == 0) return false;
    if (k <= int32_t(2 * kPiece) && n - d >= int32_t(2 * kPiece)) {
      // A run or literal of up to 32 pixels in one step without a branch: the run's byte
      // spread, or the literal's bytes (one step for both lengths: a branch between 16 and 32
      // mispredicted on drawn art, whose literals are of every length).
#if GFX_DELT_SSE2
      const __m128i literal0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
      const __m128i literal1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + kPiece));
      const __m128i run = _mm_set1_epi64x(int64_t(uint64_t(*b) * 0x0101010101010101ull));
      const __m128i odd = _mm_set1_epi8(char(-(control & 1)));
      const __m128i runPart = _mm_and_si128(odd, run);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + d),
                       _mm_or_si128(runPart, _mm_andnot_si128(odd, literal0)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + d + kPiece),
                       _mm_or_si128(runPart, _mm_andnot_si128(odd, literal1)));
#else
      if (control & 1)
        std::memset(out + d, *b, 2 * kPiece);
      else
        std::memcpy(out + d, b, 2 * kPiece);
#endif
      b += (control & 1) ? 1 : k;
      d += k;
      continue;
    }
    const size_t keep = size_t(std::min(k, n - d));
    if (control & 1) {
      uint8_t run[kPiece];
      std::memset(run, *b++, kPiece);
      copyExact(out + d, run, keep, 0);
    } else {
      copyExact(out + d, b, keep, 1);
      b += k;
    }
    d += k;
  }
  done = d;
  used = size_t(b - first);
  return true;
}

CodecResult decodeRecords(DeltStream& in, uint8_t background, const DecodeLimits& limits, Picture& picture,
                          StoredNotes& notes) {
  CodecResult result;
  uint8_t header[delt::kHeaderSize];
  if (!in.read(header, sizeof header)) return CodecResult::fail(CodecError::ReadFault);
  const uint16_t left = load16(header + delt::kLeft);
  const uint16_t top = load16(header + delt::kTop);
  const uint16_t right = load16(header + delt::kRight);
  const uint16_t bottom = load16(header + delt::kBottom);

  // Sizes are 16-bit: a right or bottom of 0xFFFF gives an empty picture, which no record fits.
  const uint16_t width = uint16_t(right + 1);
  const uint16_t height = uint16_t(bottom + 1);
  result = sizePicture(picture, width, height, limits, background);
  if (!result.ok()) return result;

  while (!in.atEnd()) {
    uint16_t sizeAndFlag = 0, rawX = 0, rawY = 0;
    size_t ready = 0;
    const uint8_t* b = in.ready(ready);
    if (ready >= delt::kRecordHeaderSize) {
      sizeAndFlag = load16(b + delt::kSizeAndFlag);
      if (sizeAndFlag == 0) break;
      rawX = load16(b + delt::kX);
      rawY = load16(b + delt::kY);
      in.take(delt::kRecordHeaderSize);
    } else {
      if (!in.word(sizeAndFlag) || sizeAndFlag == 0) break;
      if (!in.word(rawX) || !in.word(rawY)) break;
    }
    const int32_t x = int16_t(rawX);
    const int32_t y = int16_t(rawY);
    const int32_t n = sizeAndFlag >> 1;
    if (x < left || x > right || y < top || y > bottom || x + n - 1 > right || x + n > width || y >= height) {
      result.error = CodecError::OutOfBounds;
      return result;
    }
    uint8_t* out = picture.topRow(unsigned(y)) + x;
    b = in.ready(ready);

    if ((sizeAndFlag & delt::kCodedFlag) == 0) {
      if (ready >= size_t(n)) {
        std::memcpy(out, b, size_t(n));
        in.take(size_t(n));
      } else if (!in.read(out, size_t(n))) {
        break;
      }
      notes.note(out, size_t(n));
      continue;
    }
    int32_t done = 0;
    if (ready >= codedBound(size_t(n)) + 2 * kPiece) {
      size_t used = 0;
      if (!decodePackets(b, out, n, done, used)) {  // a packet of no pixels never ends
        result.error = CodecError::BadData;
        return result;
      }
      in.take(used);
    } else {
      // Near the end of the fetched bytes: packet by packet through the stream.
      while (done < n) {
        uint8_t control = 0;
        if (!in.byte(control)) break;
        const int32_t k = control >> 1;
        if (k == 0) {
          result.error = CodecError::BadData;
          return result;
        }
        // A packet running past the span's end keeps to the span: the surplus is dropped.
        const int32_t keep = std::min(k, n - done);
        if (control & 1) {
          uint8_t value = 0;
          if (!in.byte(value)) break;
          std::memset(out + done, value, size_t(keep));
        } else if (!in.read(out + done, size_t(keep)) || !in.read(nullptr, size_t(k - keep))) {
          break;
        }
        done += k;
      }
      if (in.failed()) break;
    }
    notes.note(out, size_t(n));
    if (done != n) result.warn(CodecWarning::SuspiciousSpan);
  }
  if (in.cutShort() || in.failed() || in.sourceFailed()) result.error = CodecError::ReadFault;
  return result;
}

}  // namespace

CodecResult decodeDelt(ByteSource& source, uint64_t start, uint32_t size, uint8_t background,
                       const DecodeLimits& limits, Picture& picture, uint64_t* readEnd, StoredColours* stored,
                       bool* storesBackground) {
  DeltStream in(source, start, size);
  StoredNotes notes(background, stored, storesBackground);
  CodecResult result = decodeRecords(in, background, limits, picture, notes);
  if (readEnd) *readEnd = in.fetchedEnd();
  return result;
}

}  // namespace gfx

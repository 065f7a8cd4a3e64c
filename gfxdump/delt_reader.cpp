#include "gfxdump/delt_reader.h"

#include <algorithm>
#include <cstring>

#include "common/bytes.h"
#include "common/formats/delt.h"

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

CodecResult decodeRecords(DeltStream& in, uint8_t background, const DecodeLimits& limits, Picture& picture,
                          StoredColours* stored);

}  // namespace

CodecResult decodeDelt(ByteSource& source, uint64_t start, uint32_t size, uint8_t background,
                       const DecodeLimits& limits, Picture& picture, uint64_t* readEnd,
                       StoredColours* stored) {
  DeltStream in(source, start, size);
  CodecResult result = decodeRecords(in, background, limits, picture, stored);
  if (readEnd) *readEnd = in.fetchedEnd();
  return result;
}

namespace {

CodecResult decodeRecords(DeltStream& in, uint8_t background, const DecodeLimits& limits, Picture& picture,
                          StoredColours* stored) {
  CodecResult result;
  auto mark = [stored](const uint8_t* pixels, int32_t count) {
    if (stored)
      for (int32_t i = 0; i < count; ++i) (*stored)[pixels[i]] = true;
  };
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
    if (!in.word(sizeAndFlag) || sizeAndFlag == 0) break;
    if (!in.word(rawX) || !in.word(rawY)) break;
    const int32_t x = int16_t(rawX);
    const int32_t y = int16_t(rawY);
    const int32_t n = sizeAndFlag >> 1;
    if (x < left || x > right || y < top || y > bottom || x + n - 1 > right || x + n > width || y >= height) {
      result.error = CodecError::OutOfBounds;
      return result;
    }
    uint8_t* out = picture.topRow(unsigned(y)) + x;

    if ((sizeAndFlag & delt::kCodedFlag) == 0) {
      if (!in.read(out, size_t(n))) break;
      mark(out, n);
      continue;
    }
    int32_t done = 0;
    while (done < n) {
      uint8_t control = 0;
      if (!in.byte(control)) break;
      const int32_t k = control >> 1;
      if (k == 0) {  // a packet of no pixels never ends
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
      mark(out + done, keep);
      done += k;
    }
    if (in.failed()) break;
    if (done != n) result.warn(CodecWarning::SuspiciousSpan);
  }
  if (in.cutShort() || in.failed() || in.sourceFailed()) result.error = CodecError::ReadFault;
  return result;
}

}  // namespace

}  // namespace gfx

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gfxkit/formats/delt.h"
#include "lib/core/bytes.h"
#include "lib/formats/delt/layout.h"

namespace gfxkit {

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
  // The offset of the next byte to take.
  uint64_t offset() const { return next_ - (end_ - pos_); }

  // The bytes fetched at a time, counted from the start.
  static constexpr size_t kBlock = size_t(64) << 10;
  bool sourceFailed() const { return source_.failed(); }

  bool byte(uint8_t& value) {
    if (pos_ == end_ && !refill()) return false;
    value = block_[pos_++];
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
      // A run or literal of up to 32 pixels in one step of 32 bytes: the run's byte spread, or
      // the literal's bytes (one step for both lengths: a branch between 16 and 32 mispredicted
      // on drawn art, whose literals are of every length).
      if (control & 1)
        std::memset(out + d, *b, 2 * kPiece);
      else
        std::memcpy(out + d, b, 2 * kPiece);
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

// A record's header, taken from the stream: false at the end word, or when the bytes run out.
struct Record {
  uint16_t sizeAndFlag = 0;
  int32_t x = 0, y = 0, n = 0;
  bool coded() const { return (sizeAndFlag & delt::kCodedFlag) != 0; }
};

// The record whose header is the 6 bytes at h.
Record recordAt(const uint8_t* h) {
  Record r;
  r.sizeAndFlag = load16(h + delt::kSizeAndFlag);
  r.x = int16_t(load16(h + delt::kX));
  r.y = int16_t(load16(h + delt::kY));
  r.n = r.sizeAndFlag >> 1;
  return r;
}

bool takeRecord(DeltStream& in, Record& r) {
  size_t ready = 0;
  const uint8_t* b = in.ready(ready);
  if (ready >= delt::kRecordHeaderSize) {
    r = recordAt(b);
    if (r.sizeAndFlag == 0) return false;
    in.take(delt::kRecordHeaderSize);
    return true;
  }
  // The end word may be all that is left.
  uint8_t h[delt::kRecordHeaderSize];
  if (!in.read(h, 2) || load16(h + delt::kSizeAndFlag) == 0) return false;
  if (!in.read(h + 2, delt::kRecordHeaderSize - 2)) return false;
  r = recordAt(h);
  return true;
}

// The rectangle of the header, and the picture's size.
struct Frame {
  int32_t left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
  bool holds(const Record& r) const {
    return !(r.x < left || r.x > right || r.y < top || r.y > bottom || r.x + r.n - 1 > right ||
             r.x + r.n > width || r.y >= height);
  }
};

// What a record's pixels came to. Next: go on with the next record; Stop: the bytes ran out in
// it; Fail: result has the error.
enum class Step { Next, Stop, Fail };

// Decodes the pixels of record r (its header taken) into out.
Step decodeRecord(DeltStream& in, const Record& r, uint8_t* out, StoredNotes& notes, CodecResult& result) {
  const int32_t n = r.n;
  size_t ready = 0;
  const uint8_t* b = in.ready(ready);
  if (!r.coded()) {
    if (ready >= size_t(n)) {
      std::memcpy(out, b, size_t(n));
      in.take(size_t(n));
    } else if (!in.read(out, size_t(n))) {
      return Step::Stop;
    }
    notes.note(out, size_t(n));
    return Step::Next;
  }
  int32_t done = 0;
  if (ready >= codedBound(size_t(n)) + 2 * kPiece) {
    size_t used = 0;
    if (!decodePackets(b, out, n, done, used)) {  // a packet of no pixels never ends
      result.error = CodecError::BadData;
      return Step::Fail;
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
        return Step::Fail;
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
    if (in.failed()) return Step::Stop;
  }
  notes.note(out, size_t(n));
  if (done != n) result.warn(CodecWarning::SuspiciousSpan);
  return Step::Next;
}

// The records from in's position on, one after another, as far as they go; result goes on from
// what came before.
CodecResult decodeFrom(DeltStream& in, const Frame& frame, Picture& picture, StoredNotes& notes,
                       CodecResult result) {
  Record r;
  while (!in.atEnd()) {
    if (!takeRecord(in, r)) break;
    if (!frame.holds(r)) {
      result.error = CodecError::OutOfBounds;
      return result;
    }
    const Step step = decodeRecord(in, r, picture.topRow(unsigned(r.y)) + r.x, notes, result);
    if (step == Step::Fail) return result;
    if (step == Step::Stop) break;
  }
  if (in.cutShort() || in.failed() || in.sourceFailed()) result.error = CodecError::ReadFault;
  return result;
}

// readEnd gets the offset after the last byte fetched.
CodecResult decodeRecords(ByteSource& source, uint64_t start, uint32_t size, uint8_t background,
                          const DecodeLimits& limits, Picture& picture, StoredNotes& notes,
                          uint64_t& readEnd) {
  DeltStream in(source, start, size);
  uint8_t header[delt::kHeaderSize];
  if (!in.read(header, sizeof header)) {
    readEnd = in.fetchedEnd();
    return CodecResult::fail(CodecError::ReadFault);
  }
  Frame frame;
  frame.left = load16(header + delt::kLeft);
  frame.top = load16(header + delt::kTop);
  frame.right = load16(header + delt::kRight);
  frame.bottom = load16(header + delt::kBottom);

  // A rectangle whose right edge is left of its left one (or its bottom above its top) is no
  // picture the game shows: it refuses the DELT.
  if (frame.right < frame.left || frame.bottom < frame.top) {
    readEnd = in.fetchedEnd();
    return CodecResult::fail(CodecError::OutOfBounds);
  }
  // Sizes are 16-bit: a right or bottom of 0xFFFF gives an empty picture, which no record fits.
  const uint16_t width = uint16_t(frame.right + 1);
  const uint16_t height = uint16_t(frame.bottom + 1);
  frame.width = width;
  frame.height = height;
  CodecResult result = sizePicture(picture, width, height, limits, background);
  readEnd = in.fetchedEnd();
  if (!result.ok()) return result;

  result = decodeFrom(in, frame, picture, notes, result);
  readEnd = in.fetchedEnd();
  return result;
}

}  // namespace

CodecResult decodeDelt(ByteSource& source, uint64_t start, uint32_t size, uint8_t background,
                       const DecodeLimits& limits, Picture& picture, uint64_t* readEnd, StoredColours* stored,
                       bool* storesBackground) {
  StoredNotes notes(background, stored, storesBackground);
  uint64_t end = 0;
  const CodecResult result = decodeRecords(source, start, size, background, limits, picture, notes, end);
  if (readEnd) *readEnd = end;
  return result;
}

}  // namespace gfxkit

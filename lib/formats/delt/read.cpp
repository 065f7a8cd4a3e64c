#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gfxkit/formats/delt.h"
#include "lib/core/bands.h"
#include "lib/core/bytes.h"
#include "lib/formats/delt/layout.h"

#if defined(__SSE2__) && !defined(GFXKIT_PORTABLE)
#define GFX_DELT_SSE2 1
#include <emmintrin.h>
#else
#define GFX_DELT_SSE2 0
#endif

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

// A stretch of the DELT's bytes, decoded on a helper from the first place in it that reads as
// records up to the place where the next chunk that found one begins (where the chunk's first
// record starts is known only once the chunks ahead of it have been read).
struct Chunk {
  uint64_t from = 0, to = 0;
  bool began = false;  // a place to begin was found, at begin
  uint64_t begin = 0;
  // The pixels its records may store, [low, high) in the picture's order (row after row): from
  // its first record's first pixel up to that of the next chunk's, so that no two chunks store
  // the same pixel.
  uint64_t low = 0, high = UINT64_MAX;
  uint64_t stop = UINT64_MAX;  // where the next chunk began
  uint64_t exit = 0;           // the first record not decoded
  bool fault = false;          // a read came back short
  CodecResult result;          // the warnings of its decoding
};

// Where a chunk sets out: a place from which kSyncRecords records, or all up to the end of the
// window, read as a DELT written from the top down (each record in the frame, its packets adding
// up to its length, its line not above the one before). A place that only looks so costs time,
// never a pixel: the chunks' pixels stand only when each chunk's records end where the next
// chunk began.
constexpr unsigned kSyncRecords = 16;

bool looksLikeRecords(const uint8_t* b, size_t length, size_t q, const Frame& frame) {
  int32_t lastY = -1;
  for (unsigned whole = 0; whole < kSyncRecords; ++whole) {
    if (q + delt::kRecordHeaderSize > length) return whole > 0;
    const Record r = recordAt(b + q);
    if (r.n == 0 || !frame.holds(r) || r.y < lastY) return false;
    q += delt::kRecordHeaderSize;
    if (!r.coded()) {
      q += size_t(r.n);
    } else {
      int32_t done = 0;
      while (done < r.n && q < length) {
        const uint8_t control = b[q];
        const int32_t k = control >> 1;
        if (k == 0) return false;
        q += (control & 1) ? 2 : 1 + size_t(k);
        done += k;
      }
      if (done < r.n) return whole > 0;  // the window ends inside the record
      if (done != r.n) return false;
    }
    if (q > length) return whole > 0;
    lastY = r.y;
  }
  return true;
}

// Decodes the records after the header with helper threads. A record's end is known only from
// its packets, so the bytes are cut into chunks, and on helpers each chunk is searched for the
// first place that reads as records; a record's header tells the pixels it stores. Each chunk is
// then decoded on a helper from there, record by record, up to where the next chunk began: into
// the pixels from its first record's on, up to the next chunk's first record's, and not a record
// past them. The chunks stand when each of them but the last ended where the next one began: a
// DELT written from the top down passes. What follows the last chunk's records (the end word,
// or a record at fault) is then decoded here, as by one thread. A DELT that does not pass (one
// written in another order, or a damaged one) is decoded on this thread, over a picture cleared
// again. Returns false when there was no memory for the chunks: the caller then decodes all the
// records (some may be in the picture already, and come out the same).
bool decodeInChunks(ByteSource& source, uint64_t start, uint32_t size, const Frame& frame, unsigned helpers,
                    Picture& picture, StoredNotes& notes, uint8_t background, StoredColours* stored,
                    bool* storesBackground, CodecResult& result, uint64_t& readEnd) try {
  const uint64_t sourceSize = source.size();
  const uint64_t firstRecord = start + delt::kHeaderSize;
  const uint64_t end = start + std::min<uint64_t>(size, sourceSize > start ? sourceSize - start : 0);
  if (end <= firstRecord) return false;
  const unsigned workers = helpers + 1;
  const size_t count = 4 * size_t(workers);
  std::vector<Chunk> chunks(count);
  for (size_t j = 0; j < count; ++j) {
    chunks[j].from = firstRecord + (end - firstRecord) * j / count;
    chunks[j].to = firstRecord + (end - firstRecord) * (j + 1) / count;
  }
  // Each thread reads through a room of its own, a stream's block.
  constexpr size_t kRoom = DeltStream::kBlock;
  std::unique_ptr<uint8_t[]> rooms(new uint8_t[workers * kRoom]);
  auto roomOf = [&](unsigned worker) { return std::span<uint8_t>(rooms.get() + worker * kRoom, kRoom); };
  std::vector<StoredColours> colours(stored ? workers : 0, StoredColours{});
  std::unique_ptr<bool[]> backgrounds(new bool[workers]());
  std::vector<StoredNotes> workerNotes;
  for (unsigned w = 0; w < workers; ++w)
    workerNotes.emplace_back(background, stored ? &colours[w] : nullptr,
                             storesBackground ? &backgrounds[w] : nullptr);
  auto streamAt = [&](ByteSource& bytes, uint64_t at) {
    return DeltStream(bytes, at, uint32_t(size - (at - start)));
  };
  auto pixelOf = [&](const Record& r) { return uint64_t(r.y) * uint64_t(frame.width) + uint64_t(r.x); };

  // 1. Where each chunk begins, and the first pixel its first record stores.
  runBands(count, helpers, [&](size_t j, unsigned worker) {
    Chunk& chunk = chunks[j];
    if (j == 0) {
      chunk.began = true;
      chunk.begin = chunk.from;
      return;
    }
    uint8_t* const room = roomOf(worker).data();
    const size_t got = source.readShared(chunk.from, roomOf(worker));
    size_t q = 0;
    while (chunk.from + q < chunk.to && q + delt::kRecordHeaderSize <= got &&
           !looksLikeRecords(room, got, q, frame))
      ++q;
    if (chunk.from + q >= chunk.to || q + delt::kRecordHeaderSize > got) return;  // none found
    chunk.began = true;
    chunk.begin = chunk.from + q;
    chunk.low = pixelOf(recordAt(room + q));
  });

  // 2. Each chunk's pixels and end, from the chunks that began: in a DELT written from the top
  // down their first records lie one after another in the picture. A chunk whose first record
  // lies out of that order (a place that only looked like records) is left to the one before.
  Chunk* before = &chunks[0];  // which always began
  for (size_t j = 1; j < count; ++j) {
    Chunk& chunk = chunks[j];
    if (!chunk.began) continue;
    const auto next =
        std::find_if(chunks.begin() + long(j) + 1, chunks.end(), [](const Chunk& c) { return c.began; });
    if (chunk.low <= before->low ||
        (next != chunks.end() && next->low <= chunk.low && next->low > before->low)) {
      chunk.began = false;
      continue;
    }
    before->high = chunk.low;
    before->stop = chunk.begin;
    before = &chunk;
  }
  const Chunk& last = *before;

  // 3. The chunks decoded, each on a helper.
  runBands(count, helpers, [&](size_t j, unsigned worker) {
    Chunk& chunk = chunks[j];
    if (!chunk.began) return;
    SharedWindow window(source, sourceSize, roomOf(worker));
    DeltStream in = streamAt(window, chunk.begin);
    Record r;
    for (;;) {
      chunk.exit = in.offset();
      if (chunk.exit >= chunk.stop || in.atEnd() || !takeRecord(in, r) || !frame.holds(r)) break;
      const uint64_t low = pixelOf(r);
      if (low < chunk.low || low >= chunk.high || chunk.high - low < uint64_t(r.n) ||
          decodeRecord(in, r, picture.topRow(unsigned(r.y)) + r.x, workerNotes[worker], chunk.result) !=
              Step::Next)
        break;
    }
    chunk.fault = window.failed();
  });
  bool stands = true;
  for (const Chunk& chunk : chunks)
    if (chunk.began && (chunk.fault || (&chunk != &last && chunk.exit != chunk.stop))) stands = false;

  // A stream at offset that fetches the blocks one reading from the start would: what it reads
  // and where it stops are then the same.
  auto alignedAt = [&](uint64_t offset) {
    const uint64_t block = start + (offset - start) / DeltStream::kBlock * DeltStream::kBlock;
    DeltStream in = streamAt(source, block);
    (void)in.read(nullptr, size_t(offset - block));
    return in;
  };
  if (!stands) {
    std::memset(picture.pixels.data(), background, picture.pixels.size());
    DeltStream in = alignedAt(firstRecord);
    result = decodeFrom(in, frame, picture, notes, result);
    readEnd = in.fetchedEnd();
    return true;
  }
  for (unsigned w = 0; w < workers; ++w) {
    if (storesBackground && backgrounds[w]) *storesBackground = true;
    if (stored)
      for (size_t c = 0; c < 256; ++c) (*stored)[c] = (*stored)[c] || colours[w][c];
  }
  for (const Chunk& chunk : chunks)
    for (uint32_t i = 0; i < chunk.result.warnings; ++i) result.warn(chunk.result.warning);
  // 4. What follows the last record, as by one thread.
  DeltStream in = alignedAt(last.exit);
  result = decodeFrom(in, frame, picture, notes, result);
  readEnd = in.fetchedEnd();
  return true;
} catch (const std::bad_alloc&) {
  return false;
}

// readEnd gets the offset after the last byte fetched.
CodecResult decodeRecords(ByteSource& source, uint64_t start, uint32_t size, uint8_t background,
                          const DecodeLimits& limits, Picture& picture, StoredNotes& notes,
                          StoredColours* stored, bool* storesBackground, int helpers, uint64_t& readEnd) {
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

  // Sizes are 16-bit: a right or bottom of 0xFFFF gives an empty picture, which no record fits.
  const uint16_t width = uint16_t(frame.right + 1);
  const uint16_t height = uint16_t(frame.bottom + 1);
  frame.width = width;
  frame.height = height;
  CodecResult result = sizePicture(picture, width, height, limits, background);
  readEnd = in.fetchedEnd();
  if (!result.ok()) return result;

  // Helpers pay for themselves on DELTs of a megabyte or more, whose bytes they may read too.
  const unsigned wanted = askedHelpers(helpers, size, kMostReadHelpers);
  if (wanted > 0 && source.sharedReads() &&
      decodeInChunks(source, start, size, frame, wanted, picture, notes, background, stored, storesBackground,
                     result, readEnd))
    return result;

  result = decodeFrom(in, frame, picture, notes, result);
  readEnd = in.fetchedEnd();
  return result;
}

}  // namespace

CodecResult decodeDelt(ByteSource& source, uint64_t start, uint32_t size, uint8_t background,
                       const DecodeLimits& limits, Picture& picture, uint64_t* readEnd, StoredColours* stored,
                       bool* storesBackground, int helpers) {
  StoredNotes notes(background, stored, storesBackground);
  uint64_t end = 0;
  const CodecResult result = decodeRecords(source, start, size, background, limits, picture, notes, stored,
                                           storesBackground, helpers, end);
  if (readEnd) *readEnd = end;
  return result;
}

}  // namespace gfxkit

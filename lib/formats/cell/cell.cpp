#include "gfxkit/formats/cell.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/core/bytes.h"
#include "lib/formats/cell/layout.h"

namespace gfxkit {

CellHeader CellHeader::parse(const uint8_t* b) {
  CellHeader h;
  h.width = load32(b + cell::kOffWidth);
  h.height = load32(b + cell::kOffHeight);
  h.compressed = load32(b + cell::kOffCompressed);
  h.dataSize = load32(b + cell::kOffDataSize);
  return h;
}

void CellHeader::store(uint8_t* b) const {
  for (size_t i = 0; i < kSize; ++i) b[i] = 0;
  store32(b + cell::kOffWidth, width);
  store32(b + cell::kOffHeight, height);
  store32(b + cell::kOffCompressed, compressed);
  store32(b + cell::kOffDataSize, dataSize);
}

namespace {

using cell::kMaxPiece;
using cell::kZeroRunFlag;

uint8_t* emitLiteral(const uint8_t* from, size_t n, uint8_t* out) {
  for (; n >= kMaxPiece; n -= kMaxPiece, from += kMaxPiece, out += kMaxPiece) {
    *out++ = uint8_t(kMaxPiece);
    std::memcpy(out, from, kMaxPiece);
  }
  if (n > 0) {
    *out++ = uint8_t(n);
    std::memcpy(out, from, n);
    out += n;
  }
  return out;
}

uint8_t* emitZeros(size_t n, uint8_t* out) {
  size_t full = n / kMaxPiece;
  std::memset(out, kZeroRunFlag | kMaxPiece, full);
  out += full;
  if (size_t r = n % kMaxPiece) *out++ = uint8_t(kZeroRunFlag | r);
  return out;
}

// Start of the first run of two or more zeros at or after from, or end when there is none.
const uint8_t* findZeroRun(const uint8_t* from, const uint8_t* end) {
  while (from < end) {
    const void* hit = std::memchr(from, 0, size_t(end - from));
    if (!hit) return end;
    const uint8_t* z = static_cast<const uint8_t*>(hit);
    if (z + 1 < end && z[1] == 0) return z;
    from = z + 1;  // a single zero stays in the literal stretch
  }
  return end;
}

// The first byte at or after from that is not 0, or end.
const uint8_t* zeroRunEnd(const uint8_t* from, const uint8_t* end) {
  while (from < end && *from == 0) ++from;
  return from;
}

// The coded bytes of one column, read through the source's window a piece at a time.
class CodedCursor {
 public:
  CodedCursor(ByteSource& source, uint64_t position, uint64_t end)
      : source_(source), position_(position), end_(end) {}
  bool next(uint8_t& byte) {
    if (at_ == window_.size() && !refill()) return false;
    byte = window_[at_++];
    return true;
  }
  // Copies up to n bytes to dest; returns how many there were.
  size_t take(uint8_t* dest, size_t n) {
    size_t done = 0;
    while (done < n) {
      if (at_ == window_.size() && !refill()) break;
      const size_t piece = std::min(n - done, window_.size() - at_);
      std::memcpy(dest + done, window_.data() + at_, piece);
      at_ += piece;
      done += piece;
    }
    return done;
  }

  static constexpr size_t kWindow = 4096;

 private:
  bool refill() {
    if (position_ >= end_) return false;
    window_ = source_.view(position_, size_t(std::min<uint64_t>(kWindow, end_ - position_)));
    at_ = 0;
    position_ += window_.size();
    return !window_.empty();
  }
  ByteSource& source_;
  uint64_t position_, end_;
  std::span<const uint8_t> window_;
  size_t at_ = 0;
};

// Decodes one coded column from its cursor until height pixels are out (the column was
// cleared); a piece that runs past the height is cut there, with a ColumnLength warning. False
// when the bytes end first.
bool decodeCodedColumn(CodedCursor& coded, uint8_t* column, size_t height, CodecResult& result) {
  size_t produced = 0;
  while (produced < height) {
    uint8_t c = 0;
    if (!coded.next(c)) return false;
    const size_t n = c < kZeroRunFlag ? c : size_t(c - kZeroRunFlag);
    const size_t fits = std::min(n, height - produced);
    if (fits < n) result.warn(CodecWarning::ColumnLength);
    if (c < kZeroRunFlag && coded.take(column + produced, fits) < fits) return false;
    produced += fits;
  }
  return true;
}

// Columns move between the picture and the file a strip at a time, turned around in tiles
// (common/picture.h), so that tall, wide cells do not miss the cache on every pixel.
constexpr unsigned kStrip = 64;

}  // namespace

size_t encodeColumn(const uint8_t* pixels, size_t n, uint8_t* out) {
  uint8_t* const start = out;
  const uint8_t* p = pixels;
  const uint8_t* const end = pixels + n;
  while (p < end) {
    const uint8_t* run = findZeroRun(p, end);
    out = emitLiteral(p, size_t(run - p), out);
    p = run;
    const uint8_t* runEnd = zeroRunEnd(p, end);
    out = emitZeros(size_t(runEnd - p), out);
    p = runEnd;
  }
  return size_t(out - start);
}

long decodeColumn(const uint8_t* coded, size_t count, uint8_t* column, size_t capacity) {
  size_t pos = 0;
  size_t produced = 0;
  while (pos < count) {
    if (produced >= kColumnDecodeLimit) return -1;
    uint8_t c = coded[pos++];
    size_t n;
    if (c < kZeroRunFlag) {
      n = std::min<size_t>({c, count - pos, capacity - produced});
      std::memcpy(column + produced, coded + pos, n);
      pos += std::min<size_t>(c, count - pos);
    } else {
      n = std::min<size_t>(c - kZeroRunFlag, capacity - produced);
      std::memset(column + produced, 0, n);
    }
    produced += n;
  }
  return long(produced);
}

void encodeCell(ByteSink& sink, const Picture& picture, uint32_t compressed) {
  const uint64_t cellStart = sink.position();
  CellHeader header;
  header.width = picture.width;
  header.height = picture.height;
  header.compressed = compressed;
  header.dataSize = uint32_t(picture.width) * picture.height;
  uint8_t headerBytes[CellHeader::kSize];
  header.store(headerBytes);
  sink.write(headerBytes, sizeof headerBytes);

  const size_t height = picture.height;
  if (compressed == 0) {
    for (unsigned x = 0; x < picture.width; x += kStrip) {
      const unsigned n = std::min<unsigned>(kStrip, picture.width - x);
      const std::span<uint8_t> piece = sink.reserve(n * height);
      extractColumns(picture, x, n, piece.data());
      sink.commit(n * height);
    }
    return;
  }

  // The table is written as a placeholder first and again once every column's place is known.
  std::vector<uint8_t> table(size_t(picture.width) * 4);
  sink.fill(table.size());
  // The columns are turned a strip at a time and coded one by one into the sink's room.
  std::vector<uint8_t> strip(std::max<size_t>(kStrip * height, 1));
  uint64_t dataPos = CellHeader::kSize + table.size();
  for (unsigned x0 = 0; x0 < picture.width; x0 += kStrip) {
    const unsigned count = std::min<unsigned>(kStrip, picture.width - x0);
    extractColumns(picture, x0, count, strip.data());
    for (unsigned k = 0; k < count; ++k) {
      store32(table.data() + size_t(x0 + k) * 4, uint32_t(dataPos));
      uint8_t* room = sink.reserve(maxCodedColumn(picture.height)).data();
      const size_t used = encodeColumn(strip.data() + k * height, height, room);
      sink.commit(used);
      dataPos += used;
    }
  }
  header.dataSize = uint32_t(dataPos);
  header.store(headerBytes);
  sink.patch(cellStart, headerBytes);
  sink.patch(cellStart + CellHeader::kSize, table);
}

CodecResult readCellHeader(ByteSource& source, uint64_t cellStart, CellHeader& header) {
  uint8_t bytes[CellHeader::kSize];
  if (cellStart + CellHeader::kSize > source.size() || source.read(cellStart, bytes) != sizeof bytes)
    return CodecResult::fail(CodecError::ReadFault);
  header = CellHeader::parse(bytes);
  return {};
}

CodecResult checkCellBody(const ByteSource& source, uint64_t cellStart, const CellHeader& header) {
  const uint64_t least = cellBodyMinimum(header, uint16_t(header.width), uint16_t(header.height));
  if (cellStart + CellHeader::kSize + least > source.size()) return CodecResult::fail(CodecError::ReadFault);
  return {};
}

CodecResult decodeCellBody(ByteSource& source, const CellHeader& header, uint64_t cellStart,
                           Picture& picture) {
  CodecResult result;
  const unsigned width = picture.width;
  const unsigned height = picture.height;
  const uint64_t fileSize = source.size();
  SourceReader in(source);

  if (header.compressed == 0) {
    uint64_t position = cellStart + CellHeader::kSize;
    for (unsigned x = 0; x < width; x += kStrip) {
      const unsigned n = std::min<unsigned>(kStrip, width - x);
      const size_t count = size_t(n) * height;
      const std::span<const uint8_t> piece = source.view(position, count);
      if (piece.size() == count) {
        storeColumns(picture, x, n, piece.data());
      } else {
        // The file ends inside these columns: what is missing is 0.
        std::vector<uint8_t> padded(count, 0);
        if (!piece.empty()) std::memcpy(padded.data(), piece.data(), piece.size());
        storeColumns(picture, x, n, padded.data());
        in.markShort();
      }
      position += count;
    }
    if (in.failed()) result.error = CodecError::ReadFault;
    return result;
  }

  // The table is read first, bounded by the file: the cell's own sizes are not trusted until
  // they have been checked against it.
  const uint64_t available = fileSize > cellStart ? fileSize - cellStart : 0;
  const uint64_t tableEnd = CellHeader::kSize + uint64_t(width) * 4;
  if (available < tableEnd) {
    result.error = CodecError::ReadFault;  // the table itself is cut short: nothing to decode
    return result;
  }
  std::vector<uint8_t> table(size_t(width) * 4);
  in.readAt(cellStart + CellHeader::kSize, table.data(), table.size());
  auto entry = [&](unsigned x) { return uint64_t(load32(table.data() + size_t(x) * 4)); };
  for (unsigned x = 0; x < width; ++x)
    if (entry(x) >= available && height != 0) return CodecResult::fail(CodecError::DamagedCell);
  // As the game does: each column is decoded from its own entry until height pixels are out, so
  // entries may share bytes and run in any order, and the data size is not looked at. The coded
  // bytes come through the source's window, so that a big cell is never held whole beside its
  // picture.
  std::vector<uint8_t> strip(std::max<size_t>(size_t(kStrip) * height, 1));
  for (unsigned x0 = 0; x0 < width; x0 += kStrip) {
    const unsigned count = std::min<unsigned>(kStrip, width - x0);
    for (unsigned k = 0; k < count; ++k) {
      uint8_t* column = strip.data() + size_t(k) * height;
      std::memset(column, 0, height);
      CodedCursor coded(source, cellStart + entry(x0 + k), fileSize);
      // The file ends inside the column: what is missing is 0.
      if (!decodeCodedColumn(coded, column, height, result)) in.markShort();
    }
    storeColumns(picture, x0, count, strip.data());
  }
  if (in.failed()) result.error = CodecError::ReadFault;
  return result;
}

}  // namespace gfxkit

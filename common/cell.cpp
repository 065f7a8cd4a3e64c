#include "common/cell.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/bytes.h"

namespace gfx {

CellHeader CellHeader::parse(const uint8_t* b) {
  CellHeader h;
  h.width = load32(b + kOffWidth);
  h.height = load32(b + kOffHeight);
  h.compressed = load32(b + kOffCompressed);
  h.dataSize = load32(b + kOffDataSize);
  return h;
}

void CellHeader::store(uint8_t* b) const {
  for (size_t i = 0; i < kSize; ++i) b[i] = 0;
  store32(b + kOffWidth, width);
  store32(b + kOffHeight, height);
  store32(b + kOffCompressed, compressed);
  store32(b + kOffDataSize, dataSize);
}

namespace {

constexpr size_t kMaxPiece = 127;
constexpr uint8_t kZeroRunFlag = 0x80;
constexpr char kMismatchWarning[] = "Warning: collumn length mismatch ";
constexpr char kDamagedCell[] = "Damaged cell";

uint8_t* emitLiteral(const uint8_t* from, size_t n, uint8_t* out) {
  while (n > 0) {
    size_t piece = std::min(n, kMaxPiece);
    *out++ = uint8_t(piece);
    std::memcpy(out, from, piece);
    out += piece;
    from += piece;
    n -= piece;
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
    const uint8_t* runEnd = p;
    while (runEnd < end && *runEnd == 0) ++runEnd;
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

void writeCell(ToolContext& ctx, DataFile& file, const Picture& picture, uint32_t compressed) {
  const uint64_t cellStart = positionOf(file);
  CellHeader header;
  header.width = picture.width;
  header.height = picture.height;
  header.compressed = compressed;
  header.dataSize = uint32_t(picture.width) * picture.height;
  uint8_t headerBytes[CellHeader::kSize];
  header.store(headerBytes);
  writeChecked(ctx, file, headerBytes, sizeof headerBytes);

  const size_t height = picture.height;
  if (compressed == 0) {
    TransferBuffer strip(kStrip * height);
    uint64_t position = cellStart + CellHeader::kSize;
    for (unsigned x = 0; x < picture.width; x += kStrip) {
      const unsigned n = std::min<unsigned>(kStrip, picture.width - x);
      uint8_t* piece = strip.at(position);
      extractColumns(picture, x, n, piece);
      writeChecked(ctx, file, piece, n * height);
      position += n * height;
    }
    return;
  }

  // The table is written as a placeholder first and again once every column's place is known.
  std::vector<uint8_t> table(size_t(picture.width) * 4);
  writeChecked(ctx, file, table.data(), table.size());
  // The coded columns of a strip go out in one transfer.
  std::vector<uint8_t> strip(std::max<size_t>(kStrip * height, 1));
  TransferBuffer coded(kStrip * maxCodedColumn(picture.height));
  uint64_t dataPos = CellHeader::kSize + table.size();
  for (unsigned x0 = 0; x0 < picture.width; x0 += kStrip) {
    const unsigned count = std::min<unsigned>(kStrip, picture.width - x0);
    extractColumns(picture, x0, count, strip.data());
    uint8_t* piece = coded.at(cellStart + dataPos);
    size_t used = 0;
    for (unsigned k = 0; k < count; ++k) {
      store32(table.data() + size_t(x0 + k) * 4, uint32_t(dataPos + used));
      used += encodeColumn(strip.data() + k * height, height, piece + used);
    }
    writeChecked(ctx, file, piece, used);
    dataPos += used;
  }
  header.dataSize = uint32_t(dataPos);
  header.store(headerBytes);
  seekTo(ctx, file, cellStart);
  writeChecked(ctx, file, headerBytes, sizeof headerBytes);
  writeChecked(ctx, file, table.data(), table.size());
  seekTo(ctx, file, cellStart + dataPos);
}

Status readCell(ToolContext& ctx, DataFile& file, uint64_t fileSize, const CellHeader& header,
                uint64_t cellStart, Picture& picture) {
  const unsigned width = picture.width;
  const unsigned height = picture.height;
  if (picture.pixels.size() < size_t(width) * height) picture.allocate();
  // Room for the pixels a coded column may give before the decoding limit stops it.
  std::vector<uint8_t> column(std::max<size_t>(height, kColumnDecodeLimit + 127));

  if (header.compressed != 1) {
    TransferBuffer strip(size_t(kStrip) * height);
    uint64_t position = cellStart + CellHeader::kSize;
    for (unsigned x = 0; x < width; x += kStrip) {
      const unsigned n = std::min<unsigned>(kStrip, width - x);
      uint8_t* piece = strip.at(position);
      size_t got = readChecked(ctx, file, piece, size_t(n) * height);
      std::memset(piece + got, 0, size_t(n) * height - got);
      storeColumns(picture, x, n, piece);
      position += size_t(n) * height;
    }
    return kOk;
  }

  // The header and the table are read first, bounded by the file: the cell's own sizes are not
  // trusted until they have been checked against it.
  const uint64_t available = fileSize > cellStart ? fileSize - cellStart : 0;
  const uint64_t tableEnd = CellHeader::kSize + uint64_t(width) * 4;
  const uint64_t wanted = std::max<uint64_t>(tableEnd, header.dataSize);
  const uint64_t have = std::min(wanted, available);
  std::vector<uint8_t> cell(std::max<uint64_t>(std::min(have, tableEnd), CellHeader::kSize));
  seekTo(ctx, file, cellStart);
  readChecked(ctx, file, cell.data(), size_t(std::min(have, tableEnd)));
  if (have < tableEnd) {
    ctx.io.shortFlag = true;  // the table itself is cut short: nothing to decode
    return kOk;
  }
  if (have < header.dataSize) ctx.io.shortFlag = true;  // decode what is there

  auto entry = [&](unsigned x) { return uint64_t(load32(cell.data() + CellHeader::kSize + size_t(x) * 4)); };
  auto columnEnd = [&](unsigned x) { return x + 1 < width ? entry(x + 1) : uint64_t(header.dataSize); };
  for (unsigned x = 0; x < width; ++x) {
    uint64_t start = entry(x);
    if (start > header.dataSize || start > available || columnEnd(x) < start) {
      reportFileError(ctx, kDamagedCell, file);
      return kFail;
    }
  }
  // The coded columns (offsets from the cell start; a column may point into the header) come
  // through a window of about 1 MiB, so that a big cell is never held whole beside its picture.
  // The checks above make the starts non-decreasing, so the window only moves forward.
  constexpr uint64_t kWindow = uint64_t(1) << 20;
  std::vector<uint8_t> window;
  uint64_t windowStart = 0, windowEnd = 0;
  auto codedBytes = [&](uint64_t start, uint64_t end) {
    if (start < windowStart || end > windowEnd) {
      windowStart = start;
      windowEnd = std::min(have, std::max(end, start + kWindow));
      window.assign(size_t(windowEnd - windowStart), 0);
      seekTo(ctx, file, cellStart + windowStart);
      readChecked(ctx, file, window.data(), window.size());
    }
    return window.data() + (start - windowStart);
  };
  std::vector<uint8_t> strip(std::max<size_t>(size_t(kStrip) * height, 1));
  for (unsigned x0 = 0; x0 < width; x0 += kStrip) {
    const unsigned count = std::min<unsigned>(kStrip, width - x0);
    for (unsigned k = 0; k < count; ++k) {
      const unsigned x = x0 + k;
      uint64_t start = entry(x);
      uint64_t end = std::min(columnEnd(x), have);
      std::memset(column.data(), 0, height);
      // An empty column reads nothing, so the window is never asked for zero bytes.
      const uint8_t* coded = end > start ? codedBytes(start, end) : nullptr;
      long produced = decodeColumn(coded, size_t(end - start), column.data(), column.size());
      if (produced != long(height)) ctx.console.line(std::string(kMismatchWarning) + fileNameOf(file));
      if (height != 0) std::memcpy(strip.data() + size_t(k) * height, column.data(), height);
    }
    storeColumns(picture, x0, count, strip.data());
  }
  return kOk;
}

}  // namespace gfx

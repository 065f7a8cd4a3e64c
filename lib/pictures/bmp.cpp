#include "gfxkit/pictures/bmp.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "lib/core/bytes.h"

namespace gfxkit {

namespace {
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kPaletteSize = 1024;
constexpr uint32_t kDataOffset = 1078;  // where the writer puts the rows

// Info header offsets, counted from the start of the file.
constexpr size_t kOffData = 10, kOffInfoSize = 14, kOffWidth = 18, kOffHeight = 22, kOffPlanes = 26,
                 kOffBits = 28, kOffCompression = 30, kOffColorsUsed = 46;
}  // namespace

bool probeBmp(std::span<const uint8_t> head) { return head.size() >= 2 && head[0] == 'B' && head[1] == 'M'; }

namespace {

// The header fields every form needs, read once.
struct BmpHeader {
  uint32_t infoSize = 0;
  bool core = false;  // the 12-byte header: 16-bit sizes, 3-byte colour table entries
  uint32_t widthField = 0;
  int64_t heightValue = 0;  // as stored; negative: rows top-down
  unsigned planes = 0, bits = 0;
  uint32_t compression = 0;
  uint32_t coloursUsed = 0;
};

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

bool knownDepth(unsigned bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Whether this build reads the compression with this depth (a 64-byte OS/2 header's 3 and 4 are
// Huffman and RLE24 codes, which it does not read).
bool readableCompression(const BmpHeader& b) {
  switch (b.compression) {
    case kRgb:
      return true;
    case kRle8:
      return b.bits == 8;
    case kRle4:
      return b.bits == 4;
    case kBitfields:
      return (b.bits == 16 || b.bits == 32) && b.infoSize != 64;
    case kAlphaBitfields:
      return b.bits == 16 || b.bits == 32;
    default:
      return false;
  }
}

// One colour channel of a bitfield pixel, scaled to 8 bits.
struct Channel {
  uint32_t mask = 0;
  unsigned shift = 0, width = 0;
  uint8_t scale[256] = {};  // widths up to 8: the value scaled to 0..255

  explicit Channel(uint32_t m = 0) : mask(m) {
    if (mask == 0) return;
    shift = unsigned(std::countr_zero(mask));
    width = unsigned(std::bit_width(mask >> shift));
    if (width <= 8) {
      const unsigned top = (1u << width) - 1;
      for (unsigned v = 0; v <= top; ++v) scale[v] = uint8_t((v * 255 + top / 2) / top);
    }
  }
  uint8_t operator()(uint32_t pixel, uint8_t absent) const {
    if (mask == 0) return absent;
    const uint32_t v = (pixel & mask) >> shift;
    return width <= 8 ? scale[v] : uint8_t(v >> (width - 8));
  }
};

// The classic form: 8 bits with a colour table, uncompressed, any header but the 12-byte one.
CodecResult decodeClassic(ByteSource& source, SourceReader& in, const uint8_t* h, const DecodeLimits& limits,
                          Picture& picture) {
  CodecResult result;
  // The 40-byte header with a full colour table at 54 and rows at 1078 is the classic layout.
  // Paint programs today also write the 52..124-byte headers and colour tables that hold only
  // the colours in use; the table then follows the header and the rows lie at the data offset.
  const uint32_t infoSize = load32(h + kOffInfoSize);
  const bool newerHeader = infoSize == 16 || infoSize == 52 || infoSize == 56 || infoSize == 64 ||
                           infoSize == 108 || infoSize == 124;
  const uint64_t tableStart = kFileHeaderSize + (newerHeader ? infoSize : kInfoHeaderSize);
  const uint64_t fileSize = source.size();
  const uint64_t dataField = load32(h + kOffData);
  uint32_t colours = load32(h + kOffColorsUsed);
  // A table with room for 256 entries before the rows is read whole, whatever the count says.
  const bool roomForAll = dataField >= tableStart + kPaletteSize && dataField < fileSize;
  if (colours == 0 || colours > 256 || roomForAll) colours = 256;
  const uint64_t tableEnd = tableStart + 4ull * colours;
  const uint64_t dataStart = dataField >= tableEnd && dataField < fileSize ? dataField : tableEnd;

  uint8_t table[kPaletteSize] = {};
  in.readAt(tableStart, table, 4 * colours);
  picture.palette = Palette{};
  for (unsigned i = 0; i < 256; ++i) {
    picture.palette.rgb[i * 3 + 0] = table[4 * i + 2];
    picture.palette.rgb[i * 3 + 1] = table[4 * i + 1];
    picture.palette.rgb[i * 3 + 2] = table[4 * i];
  }

  const uint32_t widthField = load32(h + kOffWidth);
  const int32_t heightField = load32s(h + kOffHeight);
  const bool topDown = heightField < 0;
  const uint32_t heightValue = topDown ? uint32_t(-int64_t(heightField)) : uint32_t(heightField);
  const uint16_t width = uint16_t(widthField), height = uint16_t(heightValue);
  result = checkPictureSize(width, height, limits);
  if (!result.ok()) return result;
  picture.width = width;
  picture.height = height;

  const uint64_t stride = (uint64_t(widthField) + 3) & ~uint64_t(3);
  const bool rowsEmpty = width == 0 || height == 0;
  if (!rowsEmpty && dataStart + (height - 1u) * stride + width > fileSize) {
    // The rows cannot all be there: the read would come back short, so nothing is allocated.
    picture.pixels.clear();
    in.markShort();
  } else {
    // Bottom-up rows without padding lie in the file as in memory: one transfer, which sets
    // every pixel (what a short read leaves out reads as 0), so they are not filled first.
    const bool oneTransfer = !rowsEmpty && stride == width && !topDown;
    result = oneTransfer ? sizePictureToOverwrite(picture, width, height, limits)
                         : sizePicture(picture, width, height, limits);
    if (!result.ok()) return result;
    if (oneTransfer) {
      in.readAt(dataStart, picture.pixels.data(), picture.pixels.size());
    } else if (!rowsEmpty) {
      // Some 256 KiB of rows per view; the last row of a chunk is read without its padding,
      // which the file may not have.
      const unsigned perChunk = unsigned(std::max<uint64_t>(1, (uint64_t(1) << 18) / stride));
      for (unsigned r = 0; r < height; r += perChunk) {
        const unsigned k = std::min<unsigned>(perChunk, height - r);
        const size_t length = size_t((k - 1) * stride + width);
        const std::span<const uint8_t> chunk = source.view(dataStart + uint64_t(r) * stride, length);
        if (chunk.size() < length) in.markShort();
        for (unsigned i = 0; i < k && size_t(i) * stride < chunk.size(); ++i) {
          const size_t at = size_t(i) * stride;
          uint8_t* row = picture.row(topDown ? height - 1u - (r + i) : r + i);
          std::memcpy(row, chunk.data() + at, std::min<size_t>(width, chunk.size() - at));
        }
      }
    }
  }
  if (in.failed()) result.error = CodecError::ReadFault;
  return result;
}

// Where the colour table lies and how many entries it holds, for 1, 4 and 8 bits.
struct TableLayout {
  uint64_t start = 0;
  unsigned entries = 0, entrySize = 4;
  uint64_t dataStart = 0;
};

TableLayout tableLayout(const BmpHeader& b, uint64_t tableStart, uint64_t dataField, uint64_t fileSize) {
  TableLayout t;
  t.start = tableStart;
  t.entrySize = b.core ? 3 : 4;
  const unsigned most = b.bits <= 8 ? 1u << b.bits : 0;
  t.entries = b.coloursUsed == 0 || b.coloursUsed > most ? most : b.coloursUsed;
  // The 12-byte header has no colour count, and a count of 0 may come with a shorter table: the
  // table then runs up to the rows when they follow it.
  if ((b.core || b.coloursUsed == 0) && dataField >= tableStart + t.entrySize && dataField < fileSize)
    t.entries = unsigned(std::min<uint64_t>(t.entries, (dataField - tableStart) / t.entrySize));
  const uint64_t tableEnd = tableStart + uint64_t(t.entrySize) * t.entries;
  t.dataStart = dataField >= tableEnd && dataField < fileSize ? dataField : tableEnd;
  return t;
}

void readTable(SourceReader& in, const TableLayout& t, Palette& palette) {
  palette = Palette{};
  uint8_t table[1024] = {};
  in.readAt(t.start, table, size_t(t.entrySize) * t.entries);
  for (unsigned i = 0; i < t.entries; ++i) {
    palette.rgb[i * 3 + 0] = table[t.entrySize * i + 2];
    palette.rgb[i * 3 + 1] = table[t.entrySize * i + 1];
    palette.rgb[i * 3 + 2] = table[t.entrySize * i];
  }
}

// RLE8 and RLE4 rows: runs and literal groups, with end-of-line, end-of-picture and skips. Pixels
// the codes skip keep index 0; codes past the picture's edges are dropped.
bool decodeRle(std::span<const uint8_t> d, bool four, bool topDown, Picture& picture) {
  const unsigned w = picture.width, h = picture.height;
  auto put = [&](unsigned x, unsigned y, uint8_t v) {
    if (x < w && y < h) picture.row(topDown ? h - 1u - y : y)[x] = v;
  };
  size_t at = 0;
  unsigned x = 0, y = 0;
  while (y < h) {
    if (d.size() - at < 2) return false;
    const unsigned count = d[at], value = d[at + 1];
    at += 2;
    if (count > 0) {
      for (unsigned i = 0; i < count && x < w; ++i, ++x)
        put(x, y, uint8_t(four ? ((i & 1) ? value & 15 : value >> 4) : value));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // skip right and up
      if (d.size() - at < 2) return false;
      x += d[at];
      y += d[at + 1];
      at += 2;
    } else {  // value literal pixels, padded to a 16-bit boundary
      const size_t bytes = four ? (value + 1) / 2 : value;
      const size_t padded = (bytes + 1) & ~size_t(1);
      if (d.size() - at < bytes) return false;
      for (unsigned i = 0; i < value; ++i, ++x)
        put(x, y, uint8_t(four ? ((i & 1) ? d[at + i / 2] & 15 : d[at + i / 2] >> 4) : d[at + i]));
      at += std::min(padded, d.size() - at);
    }
  }
  return true;
}

}  // namespace

CodecResult decodeBmp(ByteSource& source, const DecodeLimits& limits, Picture& picture) {
  picture.dropTrueColour();
  SourceReader in(source);
  // The file header and the first 40 bytes of the info header; a 12-byte header ends before
  // them, and the rest of a bigger one is read below without counting as short.
  uint8_t h[kFileHeaderSize + 124] = {};
  in.read(h, kFileHeaderSize + 4);
  (void)source.read(kFileHeaderSize + 4, {h + kFileHeaderSize + 4, sizeof h - kFileHeaderSize - 4});
  if (!probeBmp(h)) return CodecResult::fail(CodecError::NotBmp);
  BmpHeader b;
  b.infoSize = load32(h + kOffInfoSize);
  b.core = b.infoSize == 12;
  if (b.core) {
    b.widthField = load16(h + 18);
    b.heightValue = load16(h + 20);
    b.planes = load16(h + 22);
    b.bits = load16(h + 24);
  } else {
    b.widthField = load32(h + kOffWidth);
    b.heightValue = load32s(h + kOffHeight);
    b.planes = load16(h + kOffPlanes);
    b.bits = load16(h + kOffBits);
    // The 16-byte OS/2 header stops before the compression field.
    if (b.infoSize >= 20) b.compression = load32(h + kOffCompression);
    if (b.infoSize >= 36) b.coloursUsed = load32(h + kOffColorsUsed);
  }
  if (b.planes != 1 || !knownDepth(b.bits)) return CodecResult::fail(CodecError::NotBmp256);
  // The headers there are: the 12-byte core header, the OS/2 header of 16 to 64 bytes, the
  // 40-byte Windows header and its 108- and 124-byte versions (52 and 56 with their masks).
  // Any other size is no BMP header, and the fields after it cannot be told.
  if (b.infoSize != 12 && (b.infoSize < 16 || b.infoSize > 64) && b.infoSize != 108 && b.infoSize != 124)
    return CodecResult::fail(CodecError::DamagedBmp);
  // The game's pictures are 16-bit wide and high: a larger size would be cut, not read.
  if (b.widthField > 65535 || b.heightValue > 65535 || b.heightValue < -65535)
    return CodecResult::fail(CodecError::PictureTooBig);
  if (!readableCompression(b)) return CodecResult::fail(CodecError::BmpCompressed);
  if (b.bits == 8 && b.compression == kRgb && !b.core) {
    // The bytes past the 40-byte header were read unchecked; the classic form reads them again.
    SourceReader classic(source);
    classic.read(h, kFileHeaderSize + kInfoHeaderSize);
    return decodeClassic(source, classic, h, limits, picture);
  }

  const uint64_t fileSize = source.size();
  const uint64_t dataField = load32(h + kOffData);
  const bool topDown = b.heightValue < 0;
  const uint32_t heightValue = uint32_t(topDown ? -b.heightValue : b.heightValue);
  const uint16_t width = uint16_t(b.widthField), height = uint16_t(heightValue);
  uint64_t tableStart = kFileHeaderSize + b.infoSize;

  if (b.bits <= 8) {
    const TableLayout t = tableLayout(b, tableStart, dataField, fileSize);
    readTable(in, t, picture.palette);
    CodecResult result = checkPictureSize(width, height, limits);
    if (!result.ok()) return result;
    if (b.compression == kRle8 || b.compression == kRle4) {
      if (t.dataStart >= fileSize && width != 0 && height != 0)
        return CodecResult::fail(CodecError::ReadFault);
      result = sizePicture(picture, width, height, limits);
      if (!result.ok()) return result;
      const size_t length = size_t(fileSize - std::min(fileSize, t.dataStart));
      const std::span<const uint8_t> coded = source.view(t.dataStart, length);
      if (coded.size() < length || !decodeRle(coded, b.compression == kRle4, topDown, picture))
        in.markShort();
    } else {
      const uint64_t stride = ((uint64_t(b.widthField) * b.bits + 31) / 32) * 4;
      const size_t rowBytes = size_t((uint64_t(width) * b.bits + 7) / 8);
      if (width != 0 && height != 0 && t.dataStart + (height - 1u) * stride + rowBytes > fileSize) {
        picture.pixels.clear();
        in.markShort();
      } else {
        result = sizePicture(picture, width, height, limits);
        if (!result.ok()) return result;
        const unsigned perByte = 8 / b.bits, mask = (1u << b.bits) - 1;
        for (unsigned k = 0; k < height && width != 0; ++k) {
          const std::span<const uint8_t> src = source.view(t.dataStart + k * stride, rowBytes);
          if (src.size() < rowBytes) {
            in.markShort();
            break;
          }
          uint8_t* row = picture.row(topDown ? height - 1u - k : k);
          if (b.bits == 8) {
            std::memcpy(row, src.data(), width);
            continue;
          }
          for (unsigned x = 0; x < width; ++x)
            row[x] = uint8_t((src[x / perByte] >> (8 - b.bits * (x % perByte + 1))) & mask);
        }
      }
    }
    if (in.failed()) result.error = CodecError::ReadFault;
    return result;
  }

  // 16, 24 and 32 bits: true colour, through the channel masks.
  uint32_t masks[4] = {};
  if (b.compression == kBitfields || b.compression == kAlphaBitfields) {
    const unsigned count = b.compression == kAlphaBitfields ? 4 : 3;
    if (b.infoSize >= 52) {
      for (unsigned i = 0; i < 4; ++i) masks[i] = load32(h + 54 + 4 * i);
      if (b.infoSize < 56 && count == 3) masks[3] = 0;
    } else {
      uint8_t m[16] = {};
      in.readAt(tableStart, m, 4 * count);
      for (unsigned i = 0; i < count; ++i) masks[i] = load32(m + 4 * i);
      tableStart += 4 * count;
    }
  } else if (b.bits == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  // Any colour table a true-colour file carries is only a hint: the rows come after it.
  const uint64_t tableEnd = tableStart + 4ull * std::min<uint32_t>(b.coloursUsed, 256);
  const uint64_t dataStart = dataField >= tableStart && dataField < fileSize ? dataField : tableEnd;
  CodecResult result = checkPictureSize(width, height, limits);
  if (!result.ok()) return result;
  const uint64_t stride = ((uint64_t(b.widthField) * b.bits + 31) / 32) * 4;
  const size_t rowBytes = size_t(width) * (b.bits / 8);
  if (width != 0 && height != 0 && dataStart + (height - 1u) * stride + rowBytes > fileSize) {
    in.markShort();
  } else {
    result = sizeTrueColourPicture(picture, width, height, limits);
    if (!result.ok()) return result;
    picture.palette = Palette{};
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    for (unsigned k = 0; k < height && width != 0; ++k) {
      const std::span<const uint8_t> src = source.view(dataStart + k * stride, rowBytes);
      if (src.size() < rowBytes) {
        in.markShort();
        break;
      }
      const unsigned memoryRow = topDown ? height - 1u - k : k;
      uint8_t* out = picture.rgba.data() + size_t(memoryRow) * width * 4;
      const uint8_t* p = src.data();
      if (b.bits == 24) {
        for (unsigned x = 0; x < width; ++x, p += 3, out += 4) {
          out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
        }
        continue;
      }
      for (unsigned x = 0; x < width; ++x, out += 4) {
        const uint32_t v = b.bits == 16 ? load16(p + 2 * x) : load32(p + 4 * x);
        out[0] = red(v, 0), out[1] = green(v, 0), out[2] = blue(v, 0), out[3] = alpha(v, 255);
      }
    }
  }
  if (in.failed()) {
    result.error = CodecError::ReadFault;
    picture.dropTrueColour();
  }
  return result;
}

void encodeBmp(ByteSink& sink, const Picture& picture) {
  const uint32_t stride = (uint32_t(picture.width) + 3) & ~3u;
  uint8_t h[kDataOffset] = {};
  h[0] = 'B';
  h[1] = 'M';
  store32(h + 2, stride * picture.height + kDataOffset);
  store32(h + kOffData, kDataOffset);
  store32(h + kOffInfoSize, kInfoHeaderSize);
  store32(h + kOffWidth, picture.width);
  store32(h + kOffHeight, picture.height);
  store16(h + kOffPlanes, 1);
  store16(h + kOffBits, 8);
  store32(h + 38, 100);
  store32(h + 42, 100);
  store32(h + kOffColorsUsed, 256);
  store32(h + 50, 256);
  for (unsigned i = 0; i < 256; ++i) {
    const uint8_t* c = picture.palette.entry(i);
    h[54 + 4 * i + 0] = c[2];
    h[54 + 4 * i + 1] = c[1];
    h[54 + 4 * i + 2] = c[0];
  }
  sink.write(h, sizeof h);
  if (stride == picture.width) {
    // No padding: the rows go out as they lie in memory, in one transfer.
    sink.write(picture.pixels.data(), size_t(stride) * picture.height);
    return;
  }
  // Padded rows are gathered some 256 KiB at a time.
  const unsigned perChunk = std::max(1u, (1u << 18) / stride);
  for (unsigned r = 0; r < picture.height; r += perChunk) {
    const unsigned k = std::min<unsigned>(perChunk, picture.height - r);
    const std::span<uint8_t> chunk = sink.reserve(size_t(k) * stride);
    for (unsigned i = 0; i < k; ++i) {
      uint8_t* row = chunk.data() + size_t(i) * stride;
      if (picture.width != 0) std::memcpy(row, picture.row(r + i), picture.width);
      std::memset(row + picture.width, 0, stride - picture.width);
    }
    sink.commit(size_t(k) * stride);
  }
}

}  // namespace gfxkit

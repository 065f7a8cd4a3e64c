#include "common/bmp.h"

#include <algorithm>
#include <cstring>

#include "common/bytes.h"

namespace gfx {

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

CodecResult decodeBmp(ByteSource& source, const DecodeLimits& limits, Picture& picture) {
  CodecResult result;
  SourceReader in(source);
  uint8_t h[kFileHeaderSize + kInfoHeaderSize] = {};
  in.read(h, sizeof h);
  if (!probeBmp(h)) return CodecResult::fail(CodecError::NotBmp);
  if (load16(h + kOffBits) != 8 || load16(h + kOffPlanes) != 1)
    return CodecResult::fail(CodecError::NotBmp256);
  if (load32(h + kOffCompression) != 0) return CodecResult::fail(CodecError::BmpCompressed);

  // The 40-byte header with a full colour table at 54 and rows at 1078 is the classic layout.
  // Paint programs today also write the 52..124-byte headers and colour tables that hold only
  // the colours in use; the table then follows the header and the rows lie at the data offset.
  const uint32_t infoSize = load32(h + kOffInfoSize);
  const bool newerHeader = infoSize == 52 || infoSize == 56 || infoSize == 108 || infoSize == 124;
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
    result = sizePicture(picture, width, height, limits);
    if (!result.ok()) return result;
    if (!rowsEmpty && stride == width && !topDown) {
      // Bottom-up rows without padding lie in the file as in memory: one transfer.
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

}  // namespace gfx

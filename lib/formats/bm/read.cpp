#include <algorithm>
#include <cstring>
#include <vector>

#include "gfxkit/formats/bm.h"
#include "lib/core/bytes.h"
#include "lib/formats/bm/layout.h"

namespace gfxkit {

namespace {

// width x height pixels, column by column from offset on.
CodecResult decodeColumns(ByteSource& source, uint64_t offset, uint16_t width, uint16_t height,
                          const DecodeLimits& limits, Picture& picture) {
  CodecResult result = checkPictureSize(width, height, limits);
  if (!result.ok()) return result;
  // Sizes that do not fit the rest of the file are a damaged header, not a picture.
  const uint64_t bytes = uint64_t(width) * height;
  if (offset + bytes > source.size()) return CodecResult::fail(CodecError::ReadFault);
  result = sizePicture(picture, width, height, limits);
  if (!result.ok()) return result;
  SourceReader in(source, offset);
  // A strip of columns at a time: one view and one tiled transpose per strip.
  const unsigned stripWidth = stripColumns(width, height);
  for (unsigned x = 0; x < width && bytes != 0; x += stripWidth) {
    const unsigned n = std::min<unsigned>(stripWidth, width - x);
    const size_t count = size_t(n) * height;
    const std::span<const uint8_t> piece = source.view(offset, count);
    if (piece.size() < count) {
      in.markShort();
      break;
    }
    storeColumns(picture, x, n, piece.data());
    offset += count;
  }
  if (in.failed()) result.error = CodecError::ReadFault;
  return result;
}

// A coded single BM (bm::kRle or bm::kZeroRuns): each column decoded from its own table entry
// until height pixels are out, as the game does, so columns may share bytes and lie in any order.
CodecResult decodeCodedBm(ByteSource& source, uint8_t compression, uint16_t width, uint16_t height,
                          uint32_t dataSize, const DecodeLimits& limits, Picture& picture) {
  CodecResult result = checkPictureSize(width, height, limits);
  if (!result.ok()) return result;
  const uint64_t fileSize = source.size();
  const uint64_t tableAt = bm::kCodedOffset + uint64_t(dataSize);
  if (tableAt + 4ull * width > fileSize) return CodecResult::fail(CodecError::ReadFault);
  result = sizePicture(picture, width, height, limits);
  if (!result.ok()) return result;
  // The bytes a column may read: the whole file from offset 32 on, held once.
  std::vector<uint8_t> bytes(size_t(fileSize - bm::kCodedOffset));
  SourceReader in(source, bm::kCodedOffset);
  in.read(bytes.data(), bytes.size());
  if (in.failed()) return CodecResult::fail(CodecError::ReadFault);
  const uint8_t* table = bytes.data() + dataSize;
  const unsigned stripWidth = stripColumns(width, height);
  std::vector<uint8_t> strip(size_t(std::min<unsigned>(stripWidth, width)) * height);
  for (unsigned x0 = 0; x0 < width; x0 += stripWidth) {
    const unsigned n = std::min<unsigned>(stripWidth, width - x0);
    for (unsigned k = 0; k < n; ++k) {
      uint64_t pos = load32(table + size_t(x0 + k) * 4);
      uint8_t* column = strip.data() + size_t(k) * height;
      size_t produced = 0;
      while (produced < height) {
        if (pos >= bytes.size()) return CodecResult::fail(CodecError::ReadFault);
        const uint8_t c = bytes[size_t(pos++)];
        if (c < bm::kRunFlag) {
          const size_t count = std::min<size_t>(c, height - produced);
          if (pos + c > bytes.size()) return CodecResult::fail(CodecError::ReadFault);
          std::memcpy(column + produced, bytes.data() + pos, count);
          pos += c;
          produced += count;
          continue;
        }
        const size_t count = std::min<size_t>(c - bm::kRunFlag, height - produced);
        uint8_t value = 0;
        if (compression == bm::kRle) {
          if (pos >= bytes.size()) return CodecResult::fail(CodecError::ReadFault);
          value = bytes[size_t(pos++)];
        }
        std::memset(column + produced, value, count);
        produced += count;
      }
    }
    storeColumns(picture, x0, n, strip.data());
  }
  return result;
}

}  // namespace

CodecResult decodeBmHeader(ByteSource& source, uint8_t (&header)[bm::kHeaderSize]) {
  SourceReader in(source);
  uint8_t magic[bm::kMagicSize];
  in.read(magic, sizeof magic);
  if (std::memcmp(magic, bm::kMagic, sizeof magic) != 0) return CodecResult::fail(CodecError::NotBm);
  in.read(header, sizeof header);
  if (in.failed()) return CodecResult::fail(CodecError::ReadFault);
  return {};
}

// As the game tells them apart: only the second width field marks the multiple form, so a single
// BM one pixel wide is a single BM.
bool isMultipleBm(const uint8_t* header) {
  return load16(header + bm::kWidthAgain) == bm::kMultipleWidthAgain;
}

CodecResult decodeSingleBm(ByteSource& source, const uint8_t* header, const DecodeLimits& limits,
                           Picture& picture) {
  const uint8_t compression = header[bm::kCompression];
  if (compression == bm::kRle || compression == bm::kZeroRuns)
    return decodeCodedBm(source, compression, load16(header + bm::kWidth), load16(header + bm::kHeight),
                         load32(header + bm::kDataSize), limits, picture);
  if (compression != bm::kPlain) return CodecResult::fail(CodecError::BmCompressed);
  return decodeColumns(source, bm::kPixelsOffset, load16(header + bm::kWidth), load16(header + bm::kHeight),
                       limits, picture);
}

CodecResult decodeBmFrameRate(ByteSource& source, uint8_t& rate) {
  uint8_t bytes[2] = {};  // the frame rate and the byte after it
  SourceReader in(source, bm::kFrameRateOffset);
  in.read(bytes, sizeof bytes);
  rate = bytes[0];
  return in.failed() ? CodecResult::fail(CodecError::ReadFault) : CodecResult{};
}

CodecResult decodeBmSubHeader(ByteSource& source, unsigned index, uint8_t (&sub)[bm::kSubHeaderSize],
                              uint64_t& pixelsAt) {
  const uint64_t fileSize = source.size();
  const uint64_t entry = bm::kSubOffsets + 4ull * index;
  if (entry + 4 > fileSize) return CodecResult::fail(CodecError::ReadFault);
  SourceReader in(source, entry);
  uint8_t offset[4] = {};
  in.read(offset, sizeof offset);
  const uint64_t start = uint64_t(load32(offset)) + bm::kSubOffsets;
  if (start + bm::kSubHeaderSize > fileSize) return CodecResult::fail(CodecError::ReadFault);
  in.readAt(start, sub, sizeof sub);
  pixelsAt = start + bm::kSubHeaderSize;
  return in.failed() ? CodecResult::fail(CodecError::ReadFault) : CodecResult{};
}

CodecResult decodeSubBitmap(ByteSource& source, const uint8_t* sub, uint64_t pixelsAt,
                            const DecodeLimits& limits, Picture& picture) {
  return decodeColumns(source, pixelsAt, load16(sub + bm::kSubWidth), load16(sub + bm::kSubHeight), limits,
                       picture);
}

}  // namespace gfxkit

#include "gfxdump/bm_reader.h"

#include <algorithm>
#include <cstring>

#include "common/bytes.h"

namespace gfx {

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
  // A strip of columns at a time: one view and one tiled transpose per strip.
  SourceReader in(source, offset);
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
  if (load16s(header + bm::kCompression) != 0) return CodecResult::fail(CodecError::BmCompressed);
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

}  // namespace gfx

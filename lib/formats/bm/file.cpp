/*
 * Converts between the bytes of a BM and a BmFile, in the single and the multiple form. Decoding
 * reads the header, picks the form from it and fills the frames. Encoding first asks bmFileFault
 * whether the value can be written, and only then does encodeFrom pass it to encodeBm or to a
 * MultipleBmWriter. A differing second size or a negative count is kept on reading, so that it can
 * be written back.
 */
#include <algorithm>

#include "gfxkit/formats/bm.h"
#include "lib/core/bytes.h"
#include "lib/core/faults.h"
#include "lib/formats/bm/layout.h"

namespace gfxkit {

namespace {

constexpr std::string_view kSingleFrame = "A single BM holds one frame";
constexpr std::string_view kBadCompression = "Compression other than 0, 1 or 2";
constexpr std::string_view kPlainFrames = "The frames of a multiple BM are plain";
constexpr std::string_view kBadCount = "A count below 0 belongs to a multiple BM without frames";
constexpr std::string_view kTooManyFrames = "More than 32767 frames";
constexpr std::string_view kSecondSizeSingle = "A second size belongs to a single BM";
constexpr std::string_view kSecondWidthMultiple = "A second width of 0xFFFE marks the multiple form";

// The bytes the file takes at the most (coded columns take twice their pixels at the most).
uint64_t mostBytes(const BmFile& file) {
  if (!file.multiple) {
    const Picture& p = file.frames.front().picture;
    // A coded column has its 4-byte table entry added to twice its pixels: a height of 64 gives
    // 132 bytes for each column.
    const uint64_t column = file.compression == bm::kPlain ? p.height : 2 * uint64_t(p.height) + 4;
    return bm::kPixelsOffset + p.width * column;
  }
  uint64_t bytes = bm::kSubOffsets + 4 * uint64_t(file.frames.size());
  for (const BmFrame& f : file.frames)
    bytes += bm::kSubHeaderSize + uint64_t(f.picture.width) * f.picture.height;
  return bytes;
}

void encodeFrom(ByteSink& sink, const BmFile& file) {
  if (!file.multiple) {
    const BmFrame& frame = file.frames.front();
    encodeBm(sink, frame.picture, {file.compression, frame.transparency, file.secondSize});
    return;
  }
  // A negative count is written as it was read, without frames. Otherwise the cast fits, because
  // bmFileFault refuses more than 32767 frames.
  const int16_t count = file.negativeCount < 0 ? file.negativeCount : int16_t(file.frames.size());
  MultipleBmWriter writer(sink, count, file.frameRate);
  for (const BmFrame& frame : file.frames) writer.add(frame.picture, {bm::kPlain, frame.transparency, {}});
  (void)writer.finish();
}

}  // namespace

Decoded<BmFile> decodeBmFile(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  Decoded<BmFile> bm;
  SpanSource source(bytes);
  uint8_t header[bm::kHeaderSize] = {};
  bm.result = decodeBmHeader(source, header);
  if (!bm.ok()) return bm;
  if (!isMultipleBm(header)) {
    bm->compression = header[bm::kCompression];
    const BmSize size{load16(header + bm::kWidth), load16(header + bm::kHeight)};
    const BmSize second{load16(header + bm::kWidthAgain), load16(header + bm::kHeightAgain)};
    // Kept only when it differs from the first size; without it encodeBm repeats the picture's own
    // size.
    if (second != size) bm->secondSize = second;
    BmFrame frame{.picture = {}, .transparency = header[bm::kTransparency]};
    frame.picture.palette = defaultPalette();
    bm.result = decodeSingleBm(source, header, limits, frame.picture);
    if (bm.ok()) bm->frames.push_back(std::move(frame));
    return bm;
  }
  bm->multiple = true;
  bm.result = decodeBmFrameRate(source, bm->frameRate);
  if (!bm.ok()) return bm;
  // In the multiple form this field is the frame count, read as signed: 0xFFFF becomes -1, the
  // loop below does not run, and the value is kept in negativeCount.
  const int count = load16s(header + bm::kHeightAgain);
  if (count < 0) bm->negativeCount = int16_t(count);
  uint64_t held = 0;
  for (int i = 0; i < count; ++i) {
    uint8_t sub[bm::kSubHeaderSize] = {};
    uint64_t pixelsAt = 0;
    bm.result = decodeBmSubHeader(source, unsigned(i), sub, pixelsAt);
    if (!bm.ok()) return bm;
    BmFrame frame{.picture = {}, .transparency = sub[bm::kSubTransparency]};
    frame.picture.palette = defaultPalette();
    DecodeLimits left = limits;
    // The limit on picture bytes covers all frames together: with a limit of 1000 and 600 bytes
    // held, the next frame may take 400.
    left.maxPictureBytes -= held;
    const CodecResult result = decodeSubBitmap(source, sub, pixelsAt, left, frame.picture);
    if (result.warnings != 0) {
      bm.result.warning = result.warning;
      bm.result.warnings += result.warnings;
    }
    // The frames before a failing one stay in the value; the failing one is not added.
    if (!result.ok()) {
      bm.result.error = result.error;
      bm.result.needed = result.needed;
      bm.result.limit = result.limit;
      return bm;
    }
    held += frame.picture.pixels.size();
    bm->frames.push_back(std::move(frame));
  }
  return bm;
}

// Returns the first rule the value breaks, or an empty text when it can be written. The checks on
// form and frame count come first because mostBytes takes the front frame of a single BM without
// looking whether there is one.
std::string_view bmFileFault(const BmFile& file) {
  if (!file.multiple) {
    if (file.frames.size() != 1) return kSingleFrame;
    if (file.compression > bm::kZeroRuns) return kBadCompression;
    if (file.negativeCount != 0) return kBadCount;
    // isMultipleBm looks at this field alone, so a single BM with this width would be read back as
    // a multiple one.
    if (file.secondSize && file.secondSize->width == bm::kMultipleWidthAgain) return kSecondWidthMultiple;
  } else {
    if (file.secondSize) return kSecondSizeSingle;
    if (file.compression != bm::kPlain) return kPlainFrames;
    if (file.negativeCount > 0 || (file.negativeCount < 0 && !file.frames.empty())) return kBadCount;
    if (file.frames.size() > size_t(INT16_MAX)) return kTooManyFrames;
  }
  for (const BmFrame& frame : file.frames)
    if (const std::string_view fault = indexedPictureFault(frame.picture); !fault.empty()) return fault;
  // Compares an upper bound, not the real length, so a coded BM can be refused although its
  // columns would have come out shorter.
  if (mostBytes(file) > kMostOffsetBytes) return kTooLargeForOffsets;
  return {};
}

bool encodeBmFile(ByteSink& sink, const BmFile& file) {
  if (!bmFileFault(file).empty()) return false;
  // The writers place their tables and patches at the offsets of the file, counted from 0.
  if (sink.position() == 0) {
    encodeFrom(sink, file);
  } else {
    // Built apart, the BM has its own start at offset 0; the finished bytes then follow what the
    // sink already holds.
    VectorSink whole;
    encodeFrom(whole, file);
    sink.write(whole.bytes());
  }
  return true;
}

std::vector<uint8_t> encodeBmFile(const BmFile& file) {
  VectorSink sink;
  // An empty vector means the value was refused, since a written BM has at least its magic and
  // header.
  if (!encodeBmFile(sink, file)) return {};
  return sink.take();
}

}  // namespace gfxkit

/*
 * Turns pictures into BM bytes, moving the pixels a strip of columns at a time. For the single
 * form encodeBm writes magic and header, then plain columns, or coded ones followed by their
 * table. For the multiple form MultipleBmWriter reserves header and table on construction, each
 * add appends a frame and fills its table entry, and finish patches the header once the length is
 * known. The patches go to fixed offsets, so the BM has to start at position 0 of its sink.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "gfxkit/formats/bm.h"
#include "lib/core/bytes.h"
#include "lib/formats/bm/layout.h"

namespace gfxkit {

namespace {

void writeMultipleHeader(ByteSink& sink, uint16_t height, uint16_t count, uint64_t at) {
  uint8_t header[bm::kHeaderSize] = {};
  store16(header + bm::kWidth, bm::kMultipleWidth);
  store16(header + bm::kHeight, height);
  store16(header + bm::kWidthAgain, bm::kMultipleWidthAgain);
  store16(header + bm::kHeightAgain, count);
  header[bm::kTransparency] = bm::kOpaque;
  // The constructor passes the current position, so the header is appended; finish passes an
  // offset already written, so it is overwritten in place.
  if (at == sink.position())
    sink.write(header, sizeof header);
  else
    sink.patch(at, header);
}

// The coded form: the columns from offset 32 on, then their table; the header's data size is
// the bytes of the columns.
void encodeCodedColumns(ByteSink& sink, const Picture& picture, uint8_t compression) {
  const unsigned width = picture.width;
  const size_t height = picture.height;
  std::vector<uint8_t> table(size_t(width) * 4);
  // The step is held at 1 or more so that the loop advances, and the strip at one byte or more so
  // that an empty picture still has a buffer.
  const unsigned stripWidth = std::max(1u, stripColumns(width, picture.height));
  std::vector<uint8_t> strip(std::max<size_t>(size_t(std::min(stripWidth, width)) * height, 1));
  uint32_t coded = 0;
  for (unsigned x0 = 0; x0 < width; x0 += stripWidth) {
    const unsigned n = std::min(stripWidth, width - x0);
    extractColumns(picture, x0, n, strip.data());
    for (unsigned k = 0; k < n; ++k) {
      // An entry is the sum of the coded lengths before its column: if the first column takes 10
      // bytes, the second entry is 10.
      store32(table.data() + size_t(x0 + k) * 4, coded);
      // Twice the height is enough for either coding: the costliest piece is a lone literal pixel,
      // which takes two bytes.
      uint8_t* out = sink.reserve(2 * height).data();
      const size_t used = encodeBmColumn(strip.data() + k * height, height, compression, out);
      sink.commit(used);
      coded += uint32_t(used);
    }
  }
  sink.write(table.data(), table.size());
  uint8_t size[4];
  store32(size, coded);
  // Replaces the width times height that encodeBm put there. The reader finds the column table
  // through this size, so it must be the exact length of the coded columns.
  sink.patch(bm::kMagicSize + bm::kDataSize, size);
}

}  // namespace

// Codes n pixels into out, which needs room for 2 * n bytes, and returns the bytes used. With RLE
// the pixels 7 7 7 5 become 0x83 7 1 5; with zero runs 0 0 5 becomes 0x82 1 5.
size_t encodeBmColumn(const uint8_t* pixels, size_t n, uint8_t compression, uint8_t* out) {
  uint8_t* const start = out;
  size_t i = 0;
  // A run worth its control byte: colour 0 at all with zero runs, three equal pixels with RLE.
  auto runAt = [&](size_t at) {
    size_t r = 0;
    if (compression == bm::kZeroRuns) {
      while (at + r < n && r < bm::kMaxRun && pixels[at + r] == 0) ++r;
      return r;
    }
    while (at + r < n && r < bm::kMaxRun && pixels[at + r] == pixels[at]) ++r;
    // A run of two equal pixels takes two bytes, no fewer than the pixels themselves, so it stays
    // in the literal.
    return r >= 3 ? r : 0;
  };
  while (i < n) {
    if (const size_t r = runAt(i)) {
      *out++ = uint8_t(bm::kRunFlag | r);
      if (compression == bm::kRle) *out++ = pixels[i];
      i += r;
      continue;
    }
    // No run starts at i, so the literal has at least one pixel; it grows until a run begins, the
    // column ends or 127 pixels are reached.
    size_t literal = 1;
    while (i + literal < n && literal < bm::kMaxRun && runAt(i + literal) == 0) ++literal;
    *out++ = uint8_t(literal);
    std::memcpy(out, pixels + i, literal);
    out += literal;
    i += literal;
  }
  return size_t(out - start);
}

// Counts the shifts until the value is 0, less one: 64 takes seven and gives 6, and so does 100.
// For 0 the result wraps to 255.
uint8_t log2Floor(uint16_t value) {
  uint8_t shifts = 0;
  for (; value != 0; value >>= 1) ++shifts;
  return uint8_t(shifts - 1);
}

void encodeBmColumns(ByteSink& sink, const Picture& picture) {
  // A strip of columns at a time: one tiled transpose and one transfer per strip.
  const unsigned stripWidth = stripColumns(picture.width, picture.height);
  for (unsigned x = 0; x < picture.width; x += stripWidth) {
    const unsigned n = std::min<unsigned>(stripWidth, picture.width - x);
    const size_t count = size_t(n) * picture.height;
    extractColumns(picture, x, n, sink.reserve(count).data());
    sink.commit(count);
  }
}

void encodeBm(ByteSink& sink, const Picture& picture, const BmWriteFlags& flags) {
  uint8_t header[bm::kHeaderSize] = {};
  store16(header + bm::kWidth, picture.width);
  store16(header + bm::kHeight, picture.height);
  const BmSize second = flags.secondSize.value_or(BmSize{picture.width, picture.height});
  store16(header + bm::kWidthAgain, second.width);
  store16(header + bm::kHeightAgain, second.height);
  header[bm::kTransparency] = flags.transparency;
  header[bm::kLog2Height] = log2Floor(picture.height);
  header[bm::kCompression] = flags.compression;
  store32(header + bm::kDataSize, uint32_t(picture.width) * picture.height);
  sink.write(bm::kMagic, sizeof bm::kMagic);
  sink.write(header, sizeof header);
  if (flags.compression == bm::kPlain)
    encodeBmColumns(sink, picture);
  else
    encodeCodedColumns(sink, picture, flags.compression);
}

// Writes a header with height 0 and a zeroed table of 4 bytes per frame. The frame count fixes the
// table's room, so add must not be called more often than that, or its patch would land in the
// first frame. A negative count gets no table.
MultipleBmWriter::MultipleBmWriter(ByteSink& sink, int16_t frames, uint8_t rate)
    : sink_(sink), frames_(frames) {
  sink_.write(bm::kMagic, sizeof bm::kMagic);
  writeMultipleHeader(sink_, 0, uint16_t(frames), sink_.position());
  const uint8_t rateAndMarker[2] = {rate, bm::kMultipleMarker};
  sink_.write(rateAndMarker, sizeof rateAndMarker);
  sink_.fill(4u * unsigned(std::max<int>(frames, 0)));
}

void MultipleBmWriter::add(const Picture& picture, const BmWriteFlags& flags) {
  const uint64_t start = sink_.position();
  uint8_t header[bm::kSubHeaderSize] = {};
  store16(header + bm::kSubWidth, picture.width);
  store16(header + bm::kSubHeight, picture.height);
  store16(header + bm::kSubWidthAgain, picture.width);
  store16(header + bm::kSubHeightAgain, picture.height);
  store32(header + bm::kSubDataSize, uint32_t(picture.width) * picture.height);
  header[bm::kSubLog2Height] = log2Floor(picture.height);
  std::copy(std::begin(bm::kSubConstantBytes), std::end(bm::kSubConstantBytes), header + bm::kSubConstant);
  header[bm::kSubTransparency] = flags.transparency;
  sink_.write(header, sizeof header);
  encodeBmColumns(sink_, picture);
  uint8_t offset[4];
  // Counted from the table's start at 34: with two frames the table takes 8 bytes, so the first
  // frame starts at 42 and its entry is 8.
  store32(offset, uint32_t(start - bm::kSubOffsets));
  sink_.patch(bm::kSubOffsets + 4u * added_++, offset);
}

// To be called after the last add. The height field keeps only the low 16 bits of the length less
// 32, so a length of 65600 stores 32, while the return value is the full length.
uint64_t MultipleBmWriter::finish() {
  const uint64_t length = std::max<uint64_t>(sink_.position(), bm::kSubOffsets);
  writeMultipleHeader(sink_, uint16_t(length - bm::kFirstPixelOffset), uint16_t(frames_), bm::kMagicSize);
  return length;
}

}  // namespace gfxkit

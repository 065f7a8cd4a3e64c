#include "common/pcx.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/bytes.h"

namespace gfx {

namespace {
constexpr size_t kHeaderSize = 128;
constexpr size_t kBlockSize = 6000;
constexpr size_t kTrailerSize = 769;  // marker byte and 768 palette bytes
constexpr size_t kOffXmin = 4, kOffYmin = 6, kOffXmax = 8, kOffYmax = 10, kOffPlanes = 65,
                 kOffBytesPerLine = 66;

// Pixel data read through a block buffer. A short block at the end of the file is not an
// error (only a platform error is, kept for takeIoError); past the end every byte reads as 0.
class BlockReader {
 public:
  BlockReader(ToolContext& ctx, DataFile& file) : ctx_(ctx), file_(file), block_(kBlockSize) {}
  // True once the file has no byte left.
  bool ended() {
    if (pos_ == len_ && !ended_) refill();
    return ended_;
  }
  uint8_t next() { return ended() ? 0 : block_[pos_++]; }
  // Goes on decoding one line from the buffered bytes while a code and its value are both
  // there, so that most bytes need no check of the block's end; returns the new count.
  size_t decodeBuffered(uint8_t* line, size_t count, size_t bytesPerLine) {
    const uint8_t* b = block_.data();
    size_t pos = pos_;
    while (count < bytesPerLine && pos + 1 < len_) {
      const uint8_t v = b[pos++];
      if (v < 0xC0) {
        line[count++] = v;
      } else {
        const size_t n = v - 0xC0u;
        std::memset(line + count, b[pos++], n);
        count += n;
      }
    }
    pos_ = pos;
    return count;
  }

 private:
  void refill() {
    pos_ = 0;
    len_ = file_.isOpen() ? std::fread(block_.data(), 1, block_.size(), file_.handle()) : 0;
    if (len_ < block_.size() && file_.isOpen() && std::ferror(file_.handle())) {
      ctx_.io.pendingError = EIO;
      std::clearerr(file_.handle());
    }
    if (len_ == 0) ended_ = true;
  }

  ToolContext& ctx_;
  DataFile& file_;
  std::vector<uint8_t> block_;
  size_t pos_ = 0, len_ = 0;
  bool ended_ = false;
};
}  // namespace

Status readPcx(ToolContext& ctx, DataFile& file, Picture& picture) {
  uint8_t h[kHeaderSize] = {};
  seekTo(ctx, file, 0);
  readChecked(ctx, file, h, sizeof h);
  if (h[0] != 10 || h[1] != 5) {
    reportFileError(ctx, "Only PCX version 5 is supported", file);
    return kFail;
  }
  if (h[3] != 8 || h[kOffPlanes] != 1) {
    reportFileError(ctx, "Not a 256 color PCX", file);
    return kFail;
  }
  const uint64_t size = sizeOf(file);
  uint8_t trailer[kTrailerSize] = {};
  if (size >= kTrailerSize) {
    seekTo(ctx, file, size - kTrailerSize);
    readChecked(ctx, file, trailer, sizeof trailer);
  }
  if (trailer[0] == 12) {
    std::memcpy(picture.palette.rgb.data(), trailer + 1, 768);
  } else if (trailer[0] == 10) {
    for (size_t i = 0; i < 768; ++i) picture.palette.rgb[i] = uint8_t(trailer[1 + i] * 4);
  } else {
    reportFileError(ctx, "Cannot locate palette", file);
    return kFail;
  }

  picture.width = uint16_t(load16(h + kOffXmax) - load16(h + kOffXmin) + 1);
  picture.height = uint16_t(load16(h + kOffYmax) - load16(h + kOffYmin) + 1);
  if (checkMemory(ctx, picture.width, picture.height, file) != kOk) return kFail;
  picture.allocate();

  const size_t bytesPerLine = load16(h + kOffBytesPerLine);
  std::vector<uint8_t> line(bytesPerLine + 64, 0);  // room for a run that overshoots the line
  seekTo(ctx, file, kHeaderSize);
  BlockReader in(ctx, file);
  const size_t keep = std::min<size_t>(picture.width, bytesPerLine);
  for (unsigned t = 0; t < picture.height; ++t) {
    size_t count = 0;
    while (count < bytesPerLine && !in.ended()) {
      count = in.decodeBuffered(line.data(), count, bytesPerLine);
      if (count >= bytesPerLine || in.ended()) break;
      // A code at the very end of a block: its value may come from the next block.
      const uint8_t b = in.next();
      if (b < 0xC0) {
        line[count++] = b;
      } else {
        const size_t n = b - 0xC0u;
        std::memset(line.data() + count, in.next(), n);
        count += n;
      }
    }
    if (count < bytesPerLine && in.ended()) {
      // The file ended before its rows were complete: the missing pixels are 0, and the rows
      // below this one are still 0 from allocate(), so decoding stops here.
      std::memset(line.data() + count, 0, bytesPerLine - count);
      if (keep != 0) std::memcpy(picture.topRow(t), line.data(), keep);
      break;
    }
    if (keep != 0) std::memcpy(picture.topRow(t), line.data(), keep);
    if (count != bytesPerLine) ctx.console.line("Warning, bad data in file " + file.name());
  }
  if (takeIoError(ctx) != 0) {
    reportFileError(ctx, "Read fault", file);
    return kFail;
  }
  return kOk;
}

size_t encodePcxRow(const uint8_t* s, size_t n, uint8_t* out) {
  size_t used = 0;
  size_t i = 0;
  auto single = [&](uint8_t v) {
    // Without a branch: noise has bytes of 0xC0 and above at random, which no predictor guesses.
    const size_t coded = v >= 0xC0;
    out[used] = 0xC1;
    out[used + coded] = v;
    used += 1 + coded;
  };
  while (i < n) {
    const uint8_t v = s[i];
    if (i + 1 == n || s[i + 1] != v) {
      single(v);
      ++i;
      continue;
    }
    size_t k = 2;
    while (i + k < n && s[i + k] == v) ++k;
    for (size_t full = k / 63; full > 0; --full) {
      out[used++] = 0xFF;
      out[used++] = v;
    }
    if (k % 63) {
      out[used++] = uint8_t(0xC0 + k % 63);
      out[used++] = v;
    }
    i += k;
  }
  return used;
}

Status writePcx(ToolContext& ctx, DataFile& file, const Picture& picture) {
  uint8_t h[kHeaderSize] = {};
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = 8;
  store16(h + kOffXmax, uint16_t(picture.width - 1));
  store16(h + kOffYmax, uint16_t(picture.height - 1));
  store16(h + 12, 320);
  store16(h + 14, 200);
  h[64] = 0x13;
  h[kOffPlanes] = 1;
  store16(h + kOffBytesPerLine, picture.width);
  store16(h + 68, 1);
  store16(h + 70, 300);
  store16(h + 72, 300);
  writeChecked(ctx, file, h, sizeof h);
  // Coded rows are gathered and handed over some 64 KiB at a time.
  const size_t worstRow = 2 * size_t(picture.width) + 1;
  std::vector<uint8_t> coded(std::max<size_t>(worstRow, size_t(1) << 16));
  size_t used = 0;
  for (unsigned r = picture.height; r-- > 0;) {
    if (coded.size() - used < worstRow) {
      writeChecked(ctx, file, coded.data(), used);
      used = 0;
    }
    used += encodePcxRow(picture.row(r), picture.width, coded.data() + used);
  }
  writeChecked(ctx, file, coded.data(), used);
  const uint8_t marker = 12;
  writeChecked(ctx, file, &marker, 1);
  writeChecked(ctx, file, picture.palette.rgb.data(), 768);
  if (takeIoError(ctx) != 0) {
    reportFileError(ctx, "Write fault", file);
    return kFail;
  }
  return kOk;
}

}  // namespace gfx

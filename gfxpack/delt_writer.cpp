#include "gfxpack/delt_writer.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/formats/delt.h"
#include "common/picture_io.h"

namespace gfx {

namespace {

uint8_t* emitLiteral(const uint8_t* s, size_t k, uint8_t* d) {
  for (; k >= delt::kMaxPacketCount; k -= delt::kMaxPacketCount) {
    *d++ = delt::kFullLiteral;
    std::memcpy(d, s, delt::kMaxPacketCount);
    d += delt::kMaxPacketCount;
    s += delt::kMaxPacketCount;
  }
  if (k > 0) {
    *d++ = uint8_t(2 * k);
    std::memcpy(d, s, k);
    d += k;
  }
  return d;
}

uint8_t* emitRun(uint8_t v, size_t k, uint8_t* d) {
  for (; k >= delt::kMaxPacketCount; k -= delt::kMaxPacketCount) {
    *d++ = delt::kFullRun;
    *d++ = v;
  }
  if (k > 0) {
    *d++ = uint8_t(2 * k + 1);
    *d++ = v;
  }
  return d;
}

}  // namespace

size_t packDeltSpan(const uint8_t* s, unsigned n, uint8_t* dest) {
  uint8_t* d = dest;
  size_t literalStart = 0;
  size_t p = 0;
  while (p < n) {
    size_t q = p + 1;
    while (q < n && s[q] == s[p]) ++q;
    if (q - p >= delt::kMinRun) {
      if (p > literalStart) d = emitLiteral(s + literalStart, p - literalStart, d);
      d = emitRun(s[p], q - p, d);
      literalStart = q;
    }
    p = q;
  }
  if (n > literalStart) d = emitLiteral(s + literalStart, n - literalStart, d);
  return size_t(d - dest);
}

EncodedLine encodeDeltLine(const PackerContext& ctx, const uint8_t* line, unsigned width, uint16_t y,
                           uint8_t* buffer) {
  const uint8_t background = ctx.conversion.backgroundIndex;
  EncodedLine result;
  unsigned pos = 0;
  while (pos < width) {
    while (pos < width && line[pos] == background) ++pos;
    if (pos == width) break;
    const unsigned x = pos;
    while (pos < width && line[pos] != background) ++pos;
    const unsigned n = pos - x;
    uint8_t* record = buffer + result.bytes;
    uint8_t* data = record + delt::kRecordHeaderSize;
    store16(record + delt::kX, uint16_t(x));
    store16(record + delt::kY, y);
    // The coded attempt goes straight into the buffer; a raw copy replaces it unless it is smaller.
    const size_t coded = packDeltSpan(line + x, n, data);
    if (coded < n) {
      store16(record + delt::kSizeAndFlag, uint16_t(2 * n + delt::kCodedFlag));
      result.bytes += delt::kRecordHeaderSize + coded;
    } else {
      std::memcpy(data, line + x, n);
      store16(record + delt::kSizeAndFlag, uint16_t(2 * n));
      result.bytes += delt::kRecordHeaderSize + n;
    }
    result.lastX = uint16_t(pos - 1);
  }
  return result;
}

Status writeDelt(PackerContext& ctx, DataFile& file, const Picture& picture, const DataFile& source,
                 bool sizePrefix) {
  if (picture.width > delt::kMaxWidth) {
    reportFileError(ctx, "Picture wider than " + std::to_string(delt::kMaxWidth) + " pixels", source);
    return kFail;
  }
  if (picture.height > delt::kMaxHeight) {
    reportFileError(ctx, "Picture taller than " + std::to_string(delt::kMaxHeight) + " lines", source);
    return kFail;
  }
  std::vector<uint8_t> out(delt::kHeaderSize);
  constexpr uint16_t kNone = 0xFFFF;
  uint16_t left = kNone, top = kNone, right = kNone, bottom = kNone;
  std::vector<uint8_t> buffer(delt::kLineBufferSize);
  for (unsigned y = 0; y < picture.height; ++y) {
    const EncodedLine line =
        encodeDeltLine(ctx, picture.topRow(y), picture.width, uint16_t(y), buffer.data());
    if (line.bytes == 0) continue;
    if (top == kNone) top = uint16_t(y);
    bottom = uint16_t(y);
    const uint16_t firstX = load16(buffer.data() + delt::kX);
    if (firstX < left) left = firstX;
    if (right == kNone || line.lastX > right) right = line.lastX;
    out.insert(out.end(), buffer.begin(), buffer.begin() + ptrdiff_t(line.bytes));
  }
  out.resize(out.size() + delt::kEndWordSize, 0);
  if (left == kNone) left = top = right = bottom = 0;
  store16(&out[delt::kLeft], left);
  store16(&out[delt::kTop], top);
  store16(&out[delt::kRight], right);
  store16(&out[delt::kBottom], bottom);
  uint8_t size[4];
  store32(size, uint32_t(out.size()));
  if (sizePrefix) writeChecked(ctx, file, size, sizeof size);
  writeChecked(ctx, file, out.data(), out.size());
  flushChecked(ctx, file);
  if (takeIoError(ctx) != 0) {
    reportFileError(ctx, "Write fault", file);
    return kFail;
  }
  return kOk;
}

void setLfdPaletteSettings(PackerContext& ctx, bool solidSwitch) {
  ctx.conversion.allowLight = true;
  ctx.conversion.solid = false;
  ctx.conversion.excludeTransparent = solidSwitch;
}

void packDelt(PackerContext& ctx) {
  const ArgList& args = ctx.command;
  setLfdPaletteSettings(ctx, args.has('S'));
  if (readInputPicture(ctx, args.file(1), false) != kOk) return;
  if (!args.file(3).empty() && convertToPalette(ctx, args.file(3), ".plt") != kOk) return;
  if (createOutput(ctx, ctx.output, args.file(2), ".dlt") != kOk) return;
  ctx.console.line("Writing " + fileNameOf(ctx.output));
  if (writeDelt(ctx, ctx.output, ctx.picture, ctx.input) != kOk) {
    deleteOutput(ctx, ctx.output);
  } else {
    closeFile(ctx, ctx.output);
  }
  ctx.input.close();
}

void runDeltBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args) {
  if (createBlockOutput(ctx, args.file(2), ".dlt") != kOk) return reportLine(ctx);
  std::string line;
  readScriptLine(ctx, makefile, line, true);
  ArgList pictureLine;
  splitArgs(ctx, line, pictureLine);
  setLfdPaletteSettings(ctx, pictureLine.has('S'));
  if (readInputPicture(ctx, pictureLine.file(1), false) != kOk) return reportLine(ctx);
  if (!pictureLine.file(2).empty() && convertToPalette(ctx, pictureLine.file(2), ".plt") != kOk)
    return reportLine(ctx);
  ctx.console.line("Writing " + fileNameOf(ctx.output));
  if (writeDelt(ctx, ctx.output, ctx.picture, ctx.input) != kOk) return reportLine(ctx);
  ctx.blockFailed = false;
}

}  // namespace gfx

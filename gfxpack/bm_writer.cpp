// BM wall bitmaps: the single form from the command line and the SIMPLE block, the multiple
// form (animations and switches) from the ANIMATED and SWITCH blocks.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/text.h"
#include "gfxpack/packer.h"

namespace gfx {

namespace {

constexpr uint8_t kMagic[4] = {0x42, 0x4D, 0x20, 0x1E};

// BmHeader, offsets counted from its start (file offset 4).
constexpr size_t kHeaderSize = 28;
constexpr size_t kWidth = 0, kHeight = 2, kWidthAgain = 4, kHeightAgain = 6;
constexpr size_t kTransparency = 8, kLog2Height = 9, kCompression = 10, kDataSize = 12;

// BmSubHeader, offsets counted from its start.
constexpr size_t kSubHeaderSize = 28;
constexpr size_t kSubWidth = 0, kSubHeight = 2, kSubWidthAgain = 4, kSubHeightAgain = 6;
constexpr size_t kSubDataSize = 8, kSubLog2Height = 12, kSubConstant = 16, kSubTransparency = 24;
constexpr uint8_t kSubConstantBytes[3] = {0x74, 0x31, 0x44};

constexpr uint8_t kOpaque = 0x36, kTransparent = 0x3E;
constexpr uint16_t kMultipleWidth = 1, kMultipleWidthAgain = 0xFFFE;
constexpr uint8_t kMultipleMarker = 2;       // the byte after the frame rate
constexpr uint64_t kHeaderOffset = 4;        // the BmHeader follows the magic
constexpr uint64_t kSubOffsets = 34;         // the offsets table; sub-offsets count from here
constexpr uint64_t kFirstPixelOffset = 32;   // the multiple form's height counts from here
constexpr uint64_t kMultipleLimit = 65536;

uint8_t transparencyByte(bool transparent) { return transparent ? kTransparent : kOpaque; }

void writeSingleHeader(PackerContext& ctx, DataFile& file, const Picture& picture,
                       const BmWriteFlags& flags) {
  uint8_t header[kHeaderSize] = {};
  store16(header + kWidth, picture.width);
  store16(header + kHeight, picture.height);
  store16(header + kWidthAgain, picture.width);
  store16(header + kHeightAgain, picture.height);
  header[kTransparency] = transparencyByte(flags.transparent);
  header[kLog2Height] = log2Floor(picture.height);
  store16(header + kCompression, uint16_t(flags.compression));
  store32(header + kDataSize, uint32_t(picture.width) * picture.height);
  writeChecked(ctx, file, kMagic, sizeof kMagic);
  writeChecked(ctx, file, header, sizeof header);
}

void writeMultipleHeader(PackerContext& ctx, DataFile& file, uint16_t height, uint16_t count) {
  uint8_t header[kHeaderSize] = {};
  store16(header + kWidth, kMultipleWidth);
  store16(header + kHeight, height);
  store16(header + kWidthAgain, kMultipleWidthAgain);
  store16(header + kHeightAgain, count);
  header[kTransparency] = kOpaque;
  writeChecked(ctx, file, header, sizeof header);
}

void writeSubHeader(PackerContext& ctx, DataFile& file, const Picture& picture,
                    const BmWriteFlags& flags) {
  uint8_t header[kSubHeaderSize] = {};
  store16(header + kSubWidth, picture.width);
  store16(header + kSubHeight, picture.height);
  store16(header + kSubWidthAgain, picture.width);
  store16(header + kSubHeightAgain, picture.height);
  store32(header + kSubDataSize, uint32_t(picture.width) * picture.height);
  header[kSubLog2Height] = log2Floor(picture.height);
  std::copy(std::begin(kSubConstantBytes), std::end(kSubConstantBytes), header + kSubConstant);
  header[kSubTransparency] = transparencyByte(flags.transparent);
  writeChecked(ctx, file, header, sizeof header);
}

// Flushes the output and reports "Write fault" when any transfer to it failed.
bool takeWriteFault(PackerContext& ctx, DataFile& file) {
  flushChecked(ctx, file);
  if (takeIoError(ctx) == 0) return false;
  reportFileError(ctx, "Write fault", file);
  return true;
}

// Reads the next picture line of a block into ctx.picture, with the flags it gives the BM.
[[nodiscard]] Status readBmPictureLine(PackerContext& ctx, ScriptReader& makefile, BmWriteFlags& flags) {
  ArgList line;
  const Status status = readPictureLine(ctx, makefile, line);
  flags.transparent = line.has('T');
  return status;
}

}  // namespace

uint8_t log2Floor(uint16_t value) {
  uint8_t shifts = 0;
  // Counts the bits up to the highest one set: 64 and 100 both take 7 shifts and give 6. For 0
  // there are no shifts, and 0 - 1 is stored as 0xFF.
  for (; value != 0; value >>= 1) ++shifts;
  return uint8_t(shifts - 1);
}

Status writeBmColumns(PackerContext& ctx, DataFile& file, const Picture& picture) {
  // A strip of columns at a time: one tiled transpose and one transfer per strip.
  const unsigned stripWidth = stripColumns(picture.width, picture.height);
  TransferBuffer strip(size_t(stripWidth) * picture.height);
  uint64_t position = positionOf(file);
  for (unsigned x = 0; x < picture.width; x += stripWidth) {
    const unsigned n = std::min<unsigned>(stripWidth, picture.width - x);
    const size_t count = size_t(n) * picture.height;
    uint8_t* piece = strip.at(position);
    extractColumns(picture, x, n, piece);
    writeChecked(ctx, file, piece, count);
    position += count;
  }
  return takeWriteFault(ctx, file) ? kFail : kOk;
}

Status writeBmFile(PackerContext& ctx, DataFile& file, const Picture& picture, const BmWriteFlags& flags) {
  ctx.console.text("Writing " + fileNameOf(file) + ":");
  ctx.console.line(flags.transparent ? " Transparent" : " Simple");
  writeSingleHeader(ctx, file, picture, flags);
  return writeBmColumns(ctx, file, picture);
}

void packBm(PackerContext& ctx) {
  const ArgList& args = ctx.command;
  BmWriteFlags flags;
  flags.transparent = args.has('T');
  ctx.conversion.excludeTransparent = false;
  if (readInputPicture(ctx, args.files[0], true) != kOk) return;
  if (!args.files[2].empty() && convertToPalette(ctx, args.files[2], ".pal") != kOk) return;
  if (createOutput(ctx, ctx.output, args.files[1], ".bm") != kOk) return;
  if (writeBmFile(ctx, ctx.output, ctx.picture, flags) != kOk) {
    deleteOutput(ctx, ctx.output);
    return;
  }
  closeFile(ctx, ctx.output);
  (void)takeIoError(ctx);
}

void runSimpleBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args) {
  if (createBlockOutput(ctx, args.files[1], ".bm") != kOk) {
    reportLine(ctx);
    return;
  }
  BmWriteFlags flags;
  if (readBmPictureLine(ctx, makefile, flags) != kOk) {
    reportLine(ctx);
    return;
  }
  // Like every failing step of the block, a write fault is followed by the line reference.
  if (writeBmFile(ctx, ctx.output, ctx.picture, flags) == kOk) ctx.blockFailed = false;
  else reportLine(ctx);
}

void runAnimatedBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args) {
  const std::string& countText = args.files[2];
  if (countText.empty()) {
    reportSyntax(ctx, "Empty number of frames ");
    return;
  }
  ParsedInt count = parseInt(countText);
  if (!count.ok() || count.value > 255) {
    reportSyntax(ctx, "Bad number of frames: " + countText);
    return;
  }
  // The rate is kept in 16 bits and stored in 8; a word that is no number counts as 0.
  const int16_t rate = args.files[3].empty() ? int16_t(5) : int16_t(parseInt(args.files[3]).value);
  const int16_t frames = int16_t(count.value);

  if (createBlockOutput(ctx, args.files[1], ".bm") != kOk) {
    reportLine(ctx);
    return;
  }
  DataFile& out = ctx.output;
  ctx.console.text("Writing " + fileNameOf(out) + ":");
  if (rate != 0)
    ctx.console.line(" Animated, " + std::to_string(frames) + " frames, framerate=" + std::to_string(rate));
  else
    ctx.console.line(" Switch");

  writeChecked(ctx, out, kMagic, sizeof kMagic);
  writeMultipleHeader(ctx, out, 0, uint16_t(frames));
  const uint8_t rateAndMarker[2] = {uint8_t(rate), kMultipleMarker};
  writeChecked(ctx, out, rateAndMarker, sizeof rateAndMarker);
  // A negative count is stored as it stands; it has no table and no sub-bitmaps.
  const int tableEntries = std::max<int>(frames, 0);
  seekTo(ctx, out, kSubOffsets + 4u * unsigned(tableEntries));

  // A write fault is reported at once and ends the block: the file is lost anyway, and a
  // stale error must not be blamed on the next picture read.
  if (takeWriteFault(ctx, out)) return;
  for (int i = 1; i <= tableEntries; ++i) {
    const uint64_t start = positionOf(out);
    BmWriteFlags flags;
    if (readBmPictureLine(ctx, makefile, flags) != kOk) {
      reportLine(ctx);
      return;
    }
    writeSubHeader(ctx, out, ctx.picture, flags);
    if (writeBmColumns(ctx, out, ctx.picture) != kOk) return;
    const uint64_t end = positionOf(out);
    uint8_t offset[4];
    store32(offset, uint32_t(start - kSubOffsets));
    seekTo(ctx, out, kSubOffsets + 4u * unsigned(i - 1));
    writeChecked(ctx, out, offset, sizeof offset);
    seekTo(ctx, out, end);
    if (takeWriteFault(ctx, out)) return;
  }

  const uint64_t length = std::max<uint64_t>(sizeOf(out), kSubOffsets);
  seekTo(ctx, out, kHeaderOffset);
  writeMultipleHeader(ctx, out, uint16_t(length - kFirstPixelOffset), uint16_t(frames));
  if (length > kMultipleLimit) ctx.console.line("Warning! Multiple BM >64Kb - probably won't work");
  if (!takeWriteFault(ctx, out)) ctx.blockFailed = false;
}

void runSwitchBlock(PackerContext& ctx, ScriptReader& makefile, ArgList& args) {
  if (args.files[2].empty()) args.files[2] = "2";
  args.files[3] = "0";
  runAnimatedBlock(ctx, makefile, args);
}

}  // namespace gfx

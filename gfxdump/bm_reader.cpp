// BM files back into pictures: one for a single BM, one per sub-bitmap for a multiple BM, and
// the SIMPLE, ANIMATED or SWITCH block that rebuilds the BM.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/text.h"
#include "gfxdump/dumper.h"

namespace gfx {

namespace {

constexpr uint8_t kMagic[4] = {0x42, 0x4D, 0x20, 0x1E};
constexpr size_t kHeaderSize = 28;  // BmHeader after the magic, and BmSubHeader
// BmHeader fields, counted from the end of the magic (file offset minus 4).
constexpr size_t kWidth = 0, kHeight = 2, kHeightAgain = 6, kTransparency = 8, kCompression = 10;
// BmSubHeader fields.
constexpr size_t kSubWidth = 0, kSubHeight = 2, kSubTransparency = 24;
// Multiple form: frame rate at 32, then a byte, then the offsets table counted from 34.
constexpr uint64_t kSubOffsets = 34;
constexpr uint8_t kTransparent = 0x3E;
constexpr uint16_t kSwitchDefaultCount = 2;

FlowEnd readFault(DumperContext& ctx) {
  reportFileError(ctx, "Read fault", ctx.input);
  return FlowEnd::Done;
}

FlowEnd unpackSingleBm(DumperContext& ctx, const uint8_t* header) {
  if (readBmPicture(ctx, header, false) != kOk) return FlowEnd::Done;
  if (showIfWanted(ctx) == FlowEnd::EndProgram) return FlowEnd::EndProgram;
  // With /V nothing is created; the makefile names the file the picture would have gone to.
  std::string pictureName = outputPictureName(ctx);
  if (ctx.convertPictures) {
    if (createPictureOutput(ctx, ctx.outputName) != kOk) return FlowEnd::Done;
    pictureName = fileNameOf(ctx.output);
  }
  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, "", true);
    writeMakefileLine(ctx, "SIMPLE " + shortNameOf(ctx.command.file(1)));
    std::string line = shortNameOf(pictureName);
    if (header[kTransparency] == kTransparent) line += "/t ";
    line += " " + shortNameOf(ctx.paletteName);
    writeMakefileLine(ctx, line);
    writeMakefileLine(ctx, "");
  }
  if (ctx.convertPictures) (void)saveOpenedPicture(ctx);
  return FlowEnd::Done;
}

FlowEnd unpackMultipleBm(DumperContext& ctx, const uint8_t* header) {
  uint8_t rate[2] = {};  // frameRate and the byte after it
  readChecked(ctx, ctx.input, rate, sizeof rate);
  if (takeIoError(ctx) != 0) return readFault(ctx);
  const uint8_t frameRate = rate[0];
  const uint16_t frames = load16(header + kHeightAgain);

  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, "", true);
    std::string line = frameRate != 0 ? "Animated" : "Switch";
    line += " " + shortNameOf(ctx.command.file(1));
    if (frameRate != 0) {
      line += " " + std::to_string(frames) + " " + std::to_string(frameRate);
    } else if (frames != kSwitchDefaultCount) {
      // GFXPACK rebuilds a switch without a count with two states; say how many there are.
      line += " " + std::to_string(frames);
    }
    writeMakefileLine(ctx, line);
  }

  const int count = int16_t(frames);
  const uint64_t fileSize = sizeOf(ctx.input);
  SubBitmapNamer namer(ctx.outputName, ctx.outputExt);
  for (int i = 0; i < count; ++i) {
    const uint64_t entry = kSubOffsets + 4ull * unsigned(i);
    if (entry + 4 > fileSize) return readFault(ctx);
    uint8_t offset[4] = {};
    seekTo(ctx, ctx.input, entry);
    readChecked(ctx, ctx.input, offset, sizeof offset);
    const uint64_t start = uint64_t(load32(offset)) + kSubOffsets;
    if (start + kHeaderSize > fileSize) return readFault(ctx);
    uint8_t sub[kHeaderSize] = {};
    seekTo(ctx, ctx.input, start);
    readChecked(ctx, ctx.input, sub, sizeof sub);
    const std::string name = namer.next();
    if (readBmPicture(ctx, sub, true) != kOk) return FlowEnd::Done;
    if (showIfWanted(ctx) == FlowEnd::EndProgram) return FlowEnd::EndProgram;
    if (ctx.convertPictures && savePictureAs(ctx, name) != kOk) return FlowEnd::Done;
    std::string line = shortNameOf(name);
    if (sub[kSubTransparency] == kTransparent) line += " /t ";
    line += " " + shortNameOf(ctx.paletteName);
    writeMakefileLine(ctx, line);
  }
  return FlowEnd::Done;
}

}  // namespace

Status readBmPicture(DumperContext& ctx, const uint8_t* header, bool subHeader) {
  if (!subHeader && load16s(header + kCompression) != 0) {
    reportFileError(ctx, "Compressed BM not supported", ctx.input);
    return kFail;
  }
  Picture& picture = ctx.picture;
  picture.width = load16(header + (subHeader ? kSubWidth : kWidth));
  picture.height = load16(header + (subHeader ? kSubHeight : kHeight));
  if (checkMemory(ctx, picture.width, picture.height, ctx.input) != kOk) return kFail;
  // Sizes that do not fit the rest of the file are a damaged header, not a picture.
  const uint64_t bytes = uint64_t(picture.width) * picture.height;
  if (takeIoError(ctx) != 0 || positionOf(ctx.input) + bytes > sizeOf(ctx.input)) {
    reportFileError(ctx, "Read fault", ctx.input);
    return kFail;
  }
  picture.allocate();
  // A strip of columns at a time: one transfer and one tiled transpose per strip.
  const unsigned stripWidth = stripColumns(picture.width, picture.height);
  TransferBuffer strip(size_t(stripWidth) * picture.height);
  uint64_t position = positionOf(ctx.input);
  for (unsigned x = 0; x < picture.width && bytes != 0; x += stripWidth) {
    const unsigned n = std::min<unsigned>(stripWidth, picture.width - x);
    const size_t count = size_t(n) * picture.height;
    uint8_t* piece = strip.at(position);
    readChecked(ctx, ctx.input, piece, count);
    storeColumns(picture, x, n, piece);
    position += count;
  }
  if (takeIoError(ctx) != 0) {
    reportFileError(ctx, "Read fault", ctx.input);
    return kFail;
  }
  return kOk;
}

SubBitmapNamer::SubBitmapNamer(std::string_view outputName, std::string_view ext)
    : dir_(directoryOf(outputName)), base_(baseNameOf(outputName)), ext_(ext.substr(0, 4)) {}

std::string SubBitmapNamer::next() {
  std::string stem;
  if (index_ < 100) {
    stem = base_.substr(0, 6) + twoDigits(index_);
  } else {
    // A six-character base ending in a digit, or a stem cut shorter, can spell a name given
    // already: take the next number that spells a new one.
    for (;;) {
      const std::string digits = std::to_string(number_++);
      stem = base_.substr(0, digits.size() < 8 ? 8 - digits.size() : 0) + digits;
      if (!used_.count(stem)) break;
    }
  }
  ++index_;
  used_.insert(stem);
  return dir_ + stem + ext_;
}

FlowEnd unpackBm(DumperContext& ctx) {
  if (openInput(ctx, ctx.input, ctx.command.file(1), ".bm") != kOk) return FlowEnd::Done;
  loadPictureOutputPalette(ctx, ".pal");
  uint8_t magic[sizeof kMagic] = {};
  readChecked(ctx, ctx.input, magic, sizeof magic);
  if (std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
    (void)takeIoError(ctx);
    reportFileError(ctx, "Not a BM file", ctx.input);
    return FlowEnd::Done;
  }
  uint8_t header[kHeaderSize] = {};
  readChecked(ctx, ctx.input, header, sizeof header);
  if (takeIoError(ctx) != 0) return readFault(ctx);
  if (load16(header + kWidth) == 1) return unpackMultipleBm(ctx, header);
  return unpackSingleBm(ctx, header);
}

}  // namespace gfx

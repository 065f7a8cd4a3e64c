// BM files back into pictures: one for a single BM, one per sub-bitmap for a multiple BM, and
// the SIMPLE, ANIMATED or SWITCH block that rebuilds the BM.
#include <string>

#include "cli/dump/dumper.h"
#include "cli/dump/frame_sources.h"
#include "cli/names.h"
#include "cli/report.h"
#include "gfxkit/formats/bm.h"
#include "lib/core/bytes.h"
#include "lib/formats/bm/layout.h"

namespace gfxkit {

namespace {

// The switch that rebuilds a transparency byte: "/t" for 0x3E, none for 0x36, "/t=$##" for any
// other value.
std::string transparencySwitch(uint8_t byte) {
  if (byte == bm::kOpaque) return {};
  if (byte == bm::kTransparent) return "/t";
  return "/t=" + hexByte(byte);
}

FlowEnd unpackSingleBm(DumperContext& ctx, DataFile& input, const uint8_t* header, Picture& picture) {
  if (reportResult(ctx, decodeSingleBm(input, header, decodeLimits(ctx), picture), input) != kOk)
    return FlowEnd::Failed;
  if (showIfWanted(ctx, picture) == FlowEnd::EndProgram) return FlowEnd::EndProgram;
  // With /V nothing is created; the makefile names the file the picture would have gone to.
  std::string pictureName = outputPictureName(ctx);
  DataFile output;
  if (ctx.convertPictures) {
    if (createPictureOutput(ctx, input, output, ctx.outputName) != kOk) return FlowEnd::Failed;
    pictureName = output.name();
  }
  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, "", true);
    writeMakefileLine(ctx, "SIMPLE " + shortNameOf(ctx.command.file(1)));
    std::string line = shortNameOf(pictureName);
    if (header[bm::kTransparency] != bm::kOpaque) line += transparencySwitch(header[bm::kTransparency]) + " ";
    // A coded BM is rebuilt coded the same way.
    if (header[bm::kCompression] != bm::kPlain)
      line += "/c=" + std::to_string(header[bm::kCompression]) + " ";
    // Header bytes 8 to 11 as the file has them, when they are not the picture's size.
    const uint16_t secondWidth = load16(header + bm::kWidthAgain),
                   secondHeight = load16(header + bm::kHeightAgain);
    if (secondWidth != load16(header + bm::kWidth) || secondHeight != load16(header + bm::kHeight))
      line += "/2=" + std::to_string(secondWidth) + "," + std::to_string(secondHeight) + " ";
    line += " " + makefilePalette(ctx);
    writeMakefileLine(ctx, line);
    writeMakefileLine(ctx, "");
  }
  if (ctx.convertPictures && saveOpenedPicture(ctx, output, picture) != kOk) return FlowEnd::Failed;
  return FlowEnd::Done;
}

FlowEnd unpackMultipleBm(DumperContext& ctx, DataFile& input, const uint8_t* header, Picture& picture) {
  uint8_t frameRate = 0;
  if (reportResult(ctx, decodeBmFrameRate(input, frameRate), input) != kOk) return FlowEnd::Failed;
  const uint16_t frames = load16(header + bm::kHeightAgain);

  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, "", true);
    std::string line = frameRate != 0 ? "Animated" : "Switch";
    line += " " + shortNameOf(ctx.command.file(1));
    if (frameRate != 0) {
      line += " " + std::to_string(frames) + " " + std::to_string(frameRate);
    } else if (frames != bm::kSwitchDefaultCount) {
      // GFXPACK rebuilds a switch without a count with two states; say how many there are.
      line += " " + std::to_string(frames);
    }
    writeMakefileLine(ctx, line);
  }

  const int count = int16_t(frames);
  BmFrames animation(ctx, input, picture.palette, count > 0 ? unsigned(count) : 0, frameRate);
  SubBitmapNamer namer(ctx.outputName, ctx.outputExt);
  for (int i = 0; i < count; ++i) {
    uint8_t sub[bm::kSubHeaderSize] = {};
    uint64_t pixelsAt = 0;
    if (reportResult(ctx, decodeBmSubHeader(input, unsigned(i), sub, pixelsAt), input) != kOk)
      return FlowEnd::Failed;
    const std::string name = namer.next();
    if (reportResult(ctx, decodeSubBitmap(input, sub, pixelsAt, decodeLimits(ctx), picture), input) != kOk)
      return FlowEnd::Failed;
    if (showIfWanted(ctx, picture, placeText(size_t(i), size_t(count)), &animation, size_t(i)) ==
        FlowEnd::EndProgram)
      return FlowEnd::EndProgram;
    if (ctx.convertPictures && savePictureAs(ctx, input, name, picture) != kOk) return FlowEnd::Failed;
    std::string line = shortNameOf(name);
    if (sub[bm::kSubTransparency] != bm::kOpaque)
      line += " " + transparencySwitch(sub[bm::kSubTransparency]) + " ";
    line += " " + makefilePalette(ctx);
    writeMakefileLine(ctx, line);
  }
  return FlowEnd::Done;
}

}  // namespace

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

FlowEnd unpackBm(DumperContext& ctx, DataFile& input) {
  if (openInput(ctx, input, ctx.command.file(1), ".bm") != kOk) return FlowEnd::Failed;
  Picture picture;
  picture.palette = loadPictureOutputPalette(ctx, ".pal");
  uint8_t header[bm::kHeaderSize] = {};
  if (reportResult(ctx, decodeBmHeader(input, header), input) != kOk) return FlowEnd::Failed;
  if (isMultipleBm(header)) return unpackMultipleBm(ctx, input, header, picture);
  return unpackSingleBm(ctx, input, header, picture);
}

}  // namespace gfxkit

// DELT and ANIM input: one picture per DELT, and the DELT or ANIM block that rebuilds the file.
#include <string>
#include <unordered_set>

#include "cli/dump/dumper.h"
#include "cli/dump/frame_sources.h"
#include "cli/names.h"
#include "cli/report.h"
#include "gfxkit/formats/anim.h"
#include "gfxkit/formats/delt.h"

namespace gfxkit {

namespace {

std::string pictureLine(const DumperContext& ctx, std::string_view pictureName) {
  std::string text = shortNameOf(pictureName) + " " + makefilePalette(ctx);
  if (ctx.backgroundIndex != 0) text += " /0=" + std::to_string(ctx.backgroundIndex);
  return text;
}

// Every member gets a picture of its own: the digits run on past 999 with a shorter stem. A stem
// that ends in digits can make a longer number repeat an earlier member's name (ab12 + 3000 is
// ab123 + 000); such a member takes the first number past the members whose name nobody has.
class MemberNamer {
 public:
  MemberNamer(std::string stem, int16_t count, std::string ext)
      : stem_(std::move(stem)),
        ext_(std::move(ext)),
        count_(count > 0 ? unsigned(count) : 0),
        spare_(count_) {}

  std::string next() {
    std::string name = numberedName(stem_, index_++, ext_);
    if (taken_.insert(lowerCase(name)).second) return name;
    if (natural_.empty())  // only when a name repeats: the names every member would get
      for (unsigned i = 0; i < count_; ++i) natural_.insert(lowerCase(numberedName(stem_, i, ext_)));
    do {
      name = numberedName(stem_, spare_++, ext_);
    } while (natural_.count(lowerCase(name)) != 0 || !taken_.insert(lowerCase(name)).second);
    return name;
  }

 private:
  std::string stem_, ext_;
  unsigned count_, spare_, index_ = 0;
  std::unordered_set<std::string> natural_, taken_;
};

// Pixels stored in the background colour are dropped by the packer, which takes that colour as
// transparent: the warning names a colour no stored pixel has, with which a dump and a pack
// keep them.
void warnStoredBackground(DumperContext& ctx, const StoredColours& stored, const DataFile& file) {
  const unsigned background = ctx.backgroundIndex;
  if (!stored[background]) return;
  std::string what = "Stored pixels of colour " + std::to_string(background) + " are lost on packing; ";
  unsigned free = 0;
  while (free < stored.size() && stored[free]) ++free;
  if (free == stored.size())
    what += "every colour is stored";
  else
    what += "dump and pack with /0=" + std::to_string(free);
  reportFileWarning(ctx, what, fileNameOf(file));
}

// The colours the stored pixels of all count members have, decoded once more into member (the
// members have all been read without a fault).
StoredColours storedColours(DumperContext& ctx, DataFile& input, int16_t count, Picture& member) {
  StoredColours stored{};
  uint64_t position = firstAnimMember();
  for (int i = 0; i < count; ++i) {
    uint32_t size = 0;
    if (!decodeAnimMemberSize(input, position, size).ok()) break;
    (void)decodeAnimMember(input, position, size, ctx.backgroundIndex, decodeLimits(ctx), member, position,
                           &stored);
  }
  return stored;
}

}  // namespace

Status readDelt(DumperContext& ctx, DataFile& file, uint32_t size, Picture& picture) {
  // The file is left after the bytes the decoder took, as a reader of its sequence would.
  const uint64_t start = positionOf(file);
  uint64_t end = 0;
  bool storesBackground = false;
  const CodecResult result = decodeDelt(file, start, size, ctx.backgroundIndex, decodeLimits(ctx), picture,
                                        &end, nullptr, &storesBackground);
  const Status status = reportResult(ctx, result, file);
  if (status == kOk && storesBackground) {
    // Seldom: the colours every stored pixel has, for the warning's spare colour. Decoded
    // once more into the same picture, which comes out the same.
    StoredColours stored{};
    (void)decodeDelt(file, start, size, ctx.backgroundIndex, decodeLimits(ctx), picture, nullptr, &stored);
    warnStoredBackground(ctx, stored, file);
  }
  seekTo(file, end);
  return status;
}

FlowEnd unpackDelt(DumperContext& ctx, DataFile& input) {
  if (openInput(ctx, input, ctx.command.file(1), ".dlt") != kOk) return FlowEnd::Failed;
  const uint64_t size = sizeOf(input);
  Picture picture;
  if (readDelt(ctx, input, size > UINT32_MAX ? UINT32_MAX : uint32_t(size), picture) != kOk)
    return FlowEnd::Failed;
  picture.palette = loadPictureOutputPalette(ctx, ".plt");
  // Shown before the picture file is created, so that ending the program from the preview
  // leaves no empty picture behind.
  if (showIfWanted(ctx, picture) == FlowEnd::EndProgram) return FlowEnd::EndProgram;
  std::string pictureName;
  if (saveFlowPicture(ctx, input, picture, pictureName) != kOk) return FlowEnd::Failed;
  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, "", true);
    writeMakefileLine(ctx, "DELT " + shortNameOf(ctx.command.file(1)));
    writeMakefileLine(ctx, pictureLine(ctx, pictureName));
  }
  return FlowEnd::Done;
}

FlowEnd unpackAnim(DumperContext& ctx, DataFile& input) {
  if (openInput(ctx, input, ctx.command.file(1), ".anm") != kOk) return FlowEnd::Failed;
  Picture picture;
  picture.palette = loadPictureOutputPalette(ctx, ".pal");
  int16_t count = 0;
  if (reportResult(ctx, decodeAnimCount(input, count), input) != kOk) return FlowEnd::Failed;
  AnimMembers animation(ctx, input, picture.palette, count > 0 ? unsigned(count) : 0);
  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, "", true);
    writeMakefileLine(ctx, "ANIM " + shortNameOf(ctx.command.file(1)) + " " + std::to_string(count));
  }

  uint64_t position = firstAnimMember();
  MemberNamer namer(cellStem(ctx.outputName), count, ctx.outputExt);
  bool storesBackground = false;  // in any member: one background colour serves them all
  for (int i = 0; i < count; ++i) {
    uint32_t size = 0;
    if (reportResult(ctx, decodeAnimMemberSize(input, position, size), input) != kOk) return FlowEnd::Failed;
    const std::string name = namer.next();
    const CodecResult member = decodeAnimMember(input, position, size, ctx.backgroundIndex, decodeLimits(ctx),
                                                picture, position, nullptr, &storesBackground);
    if (reportResult(ctx, member, input) != kOk) return FlowEnd::Failed;
    if (showIfWanted(ctx, picture, placeText(size_t(i), size_t(count)), &animation, size_t(i)) ==
        FlowEnd::EndProgram)
      return FlowEnd::EndProgram;
    if (ctx.convertPictures && savePictureAs(ctx, input, name, picture) != kOk) return FlowEnd::Failed;
    if (ctx.makefileWanted) writeMakefileLine(ctx, pictureLine(ctx, name));
  }
  if (storesBackground) warnStoredBackground(ctx, storedColours(ctx, input, count, picture), input);
  return FlowEnd::Done;
}

}  // namespace gfxkit

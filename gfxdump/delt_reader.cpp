#include "gfxdump/delt_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_set>

#include "common/bytes.h"
#include "common/formats/anim.h"
#include "common/formats/delt.h"
#include "common/text.h"

namespace gfx {

namespace {

// The DELT's bytes in order, through a buffer refilled with no more than the DELT has left, so
// small reads cost no file access and nothing past the declared size is ever read.
class DeltStream {
 public:
  DeltStream(ToolContext& ctx, DataFile& file, uint32_t size) : ctx_(ctx), file_(file), left_(size) {}

  bool atEnd() const { return pos_ == end_ && left_ == 0; }
  // False once the DELT (or the file) has run out; every later read fails too.
  bool failed() const { return failed_; }

  bool byte(uint8_t& value) {
    if (pos_ == end_ && !refill()) return false;
    value = buffer_[pos_++];
    return true;
  }

  bool word(uint16_t& value) {
    uint8_t b[2];
    if (!read(b, 2)) return false;
    value = load16(b);
    return true;
  }

  // Copies count bytes to dest, or drops them when dest is null.
  bool read(uint8_t* dest, size_t count) {
    while (count > 0) {
      if (pos_ == end_ && !refill()) return false;
      const size_t piece = std::min(count, end_ - pos_);
      if (dest) {
        std::memcpy(dest, buffer_.data() + pos_, piece);
        dest += piece;
      }
      pos_ += piece;
      count -= piece;
    }
    return true;
  }

 private:
  bool refill() {
    if (failed_ || left_ == 0) return fail();
    const size_t want = std::min<size_t>(buffer_.size(), left_);
    const size_t got = readChecked(ctx_, file_, buffer_.data(), want);
    left_ -= uint32_t(want);
    pos_ = 0;
    end_ = got;
    if (got < want) left_ = 0;  // the file ended first: readChecked has flagged the short read
    return got > 0 || fail();
  }
  bool fail() {
    failed_ = true;
    return false;
  }

  ToolContext& ctx_;
  DataFile& file_;
  uint32_t left_;  // bytes of the DELT not yet fetched
  std::array<uint8_t, 6000> buffer_;
  size_t pos_ = 0, end_ = 0;
  bool failed_ = false;
};

[[nodiscard]] Status failWith(DumperContext& ctx, std::string_view what, const DataFile& file) {
  reportFileError(ctx, what, file);
  takeIoError(ctx);  // nothing of this DELT may linger for the next file
  return kFail;
}

}  // namespace

Status readDelt(DumperContext& ctx, DataFile& file, uint32_t size, Picture& picture) {
  DeltStream in(ctx, file, size);
  uint8_t header[delt::kHeaderSize];
  if (!in.read(header, sizeof header)) return failWith(ctx, "Read fault", file);
  const uint16_t left = load16(header + delt::kLeft);
  const uint16_t top = load16(header + delt::kTop);
  const uint16_t right = load16(header + delt::kRight);
  const uint16_t bottom = load16(header + delt::kBottom);

  // Sizes are 16-bit: a right or bottom of 0xFFFF gives an empty picture, which no record fits.
  const uint16_t width = uint16_t(right + 1);
  const uint16_t height = uint16_t(bottom + 1);
  if (checkMemory(ctx, width, height, file) != kOk) {
    takeIoError(ctx);
    return kFail;
  }
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(size_t(width) * height, ctx.backgroundIndex);

  while (!in.atEnd()) {
    uint16_t sizeAndFlag = 0, rawX = 0, rawY = 0;
    if (!in.word(sizeAndFlag) || sizeAndFlag == 0) break;
    if (!in.word(rawX) || !in.word(rawY)) break;
    const int32_t x = int16_t(rawX);
    const int32_t y = int16_t(rawY);
    const int32_t n = sizeAndFlag >> 1;
    if (x < left || x > right || y < top || y > bottom || x + n - 1 > right || x + n > width || y >= height)
      return failWith(ctx, "Invalid picture - out of bounds", file);
    uint8_t* out = picture.topRow(unsigned(y)) + x;

    if ((sizeAndFlag & delt::kCodedFlag) == 0) {
      if (!in.read(out, size_t(n))) break;
      continue;
    }
    int32_t done = 0;
    while (done < n) {
      uint8_t control = 0;
      if (!in.byte(control)) break;
      const int32_t k = control >> 1;
      if (k == 0) return failWith(ctx, "Bad data", file);  // a packet of no pixels never ends
      // A packet running past the span's end keeps to the span: the surplus is dropped.
      const int32_t keep = std::min(k, n - done);
      if (control & 1) {
        uint8_t value = 0;
        if (!in.byte(value)) break;
        std::memset(out + done, value, size_t(keep));
      } else if (!in.read(out + done, size_t(keep)) || !in.read(nullptr, size_t(k - keep))) {
        break;
      }
      done += k;
    }
    if (in.failed()) break;
    if (done != n) reportFileError(ctx, "Suspicious data, may lock up", file);
  }
  if (takeIoError(ctx) != 0 || in.failed()) {
    reportFileError(ctx, "Read fault", file);
    return kFail;
  }
  return kOk;
}

namespace {

std::string pictureLine(const DumperContext& ctx, std::string_view pictureName) {
  std::string text = shortNameOf(pictureName) + " " + shortNameOf(ctx.paletteName);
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

uint32_t deltSizeOf(DataFile& file) {
  const uint64_t size = sizeOf(file);
  return size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
}

}  // namespace

FlowEnd unpackDelt(DumperContext& ctx) {
  if (openInput(ctx, ctx.input, ctx.command.file(1), ".dlt") != kOk) return FlowEnd::Done;
  if (readDelt(ctx, ctx.input, deltSizeOf(ctx.input), ctx.picture) != kOk) return FlowEnd::Done;
  loadPictureOutputPalette(ctx, ".plt");
  // Shown before the picture file is created, so that ending the program from the preview
  // leaves no empty picture behind.
  if (showIfWanted(ctx) == FlowEnd::EndProgram) return FlowEnd::EndProgram;
  std::string pictureName;
  if (saveFlowPicture(ctx, pictureName) != kOk) return FlowEnd::Done;
  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, "", true);
    writeMakefileLine(ctx, "DELT " + shortNameOf(ctx.command.file(1)));
    writeMakefileLine(ctx, pictureLine(ctx, pictureName));
  }
  return FlowEnd::Done;
}

FlowEnd unpackAnim(DumperContext& ctx) {
  if (openInput(ctx, ctx.input, ctx.command.file(1), ".anm") != kOk) return FlowEnd::Done;
  loadPictureOutputPalette(ctx, ".pal");
  uint8_t countField[anim::kCountSize];
  readChecked(ctx, ctx.input, countField, sizeof countField);
  if (takeIoError(ctx) != 0) {
    reportFileError(ctx, "Read fault", ctx.input);
    return FlowEnd::Done;
  }
  const int16_t count = load16s(countField);
  if (ctx.makefileWanted) {
    writeMakefileHeader(ctx, "", true);
    writeMakefileLine(ctx, "ANIM " + shortNameOf(ctx.command.file(1)) + " " + std::to_string(count));
  }

  uint64_t position = anim::kCountSize;
  MemberNamer namer(cellStem(ctx.outputName), count, ctx.outputExt);
  for (int i = 0; i < count; ++i) {
    seekTo(ctx, ctx.input, position);
    uint8_t sizeField[anim::kMemberSizeField];
    readChecked(ctx, ctx.input, sizeField, sizeof sizeField);
    if (takeIoError(ctx) != 0) {
      reportFileError(ctx, "Read fault", ctx.input);
      return FlowEnd::Done;
    }
    const uint32_t size = load32(sizeField);
    const std::string name = namer.next();
    if (readDelt(ctx, ctx.input, size, ctx.picture) != kOk) return FlowEnd::Done;
    if (showIfWanted(ctx) == FlowEnd::EndProgram) return FlowEnd::EndProgram;
    if (ctx.convertPictures && savePictureAs(ctx, name) != kOk) return FlowEnd::Done;
    if (ctx.makefileWanted) writeMakefileLine(ctx, pictureLine(ctx, name));
    position += uint64_t(size) + anim::kMemberSizeField;
  }
  return FlowEnd::Done;
}

}  // namespace gfx

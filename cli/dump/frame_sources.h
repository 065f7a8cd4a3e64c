#pragma once
// The frames the preview plays for a picture of a multiple BM or of an ANIM, decoded from the
// open input when they are shown. A frame that cannot be decoded stops the playing; the flow
// reports its fault when it comes to that picture.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/dump/dumper.h"
#include "cli/preview.h"
#include "gfxkit/picture.h"

namespace gfxkit {

// The sub-bitmaps of a multiple BM at the BM's frame rate (0 for a SWITCH, which does not play).
class BmFrames final : public AnimationSource {
 public:
  BmFrames(DumperContext& ctx, ByteSource& input, const Palette& palette, unsigned count, uint8_t frameRate)
      : ctx_(ctx), input_(input), palette_(palette), count_(count), rate_(frameRate) {}
  double rate() const override { return rate_; }
  size_t frameCount() const override { return count_; }
  const Picture* frame(size_t i) override;
  std::string place(size_t i) const override { return placeText(i, count_); }

 private:
  DumperContext& ctx_;
  ByteSource& input_;
  const Palette& palette_;
  unsigned count_;
  double rate_;
  Picture picture_;
};

// The members of an ANIM, 10 a second. Each member starts where the one before it ends, so the
// places of the members reached so far are kept.
class AnimMembers final : public AnimationSource {
 public:
  static constexpr double kRate = 10;

  AnimMembers(DumperContext& ctx, ByteSource& input, const Palette& palette, unsigned count);
  double rate() const override { return kRate; }
  size_t frameCount() const override { return count_; }
  const Picture* frame(size_t i) override;
  std::string place(size_t i) const override { return placeText(i, count_); }

 private:
  DumperContext& ctx_;
  ByteSource& input_;
  const Palette& palette_;
  unsigned count_;
  std::vector<uint64_t> starts_;  // starts_[k]: where member k begins
  Picture picture_;
};

}  // namespace gfxkit

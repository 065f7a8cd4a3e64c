/*
 * Decodes one requested frame at a time into a picture the source owns, so a returned pointer
 * holds only until the next call.
 */
#include "cli/dump/frame_sources.h"

#include <algorithm>

#include "gfxkit/formats/anim.h"
#include "gfxkit/formats/bm.h"

namespace gfxkit {

const Picture* BmFrames::frame(size_t i) {
  uint8_t sub[bm::kSubHeaderSize] = {};
  uint64_t pixelsAt = 0;
  picture_.palette = palette_;
  if (i >= count_ || !decodeBmSubHeader(input_, unsigned(i), sub, pixelsAt).ok() ||
      !decodeSubBitmap(input_, sub, pixelsAt, decodeLimits(ctx_), picture_).ok())
    return nullptr;
  return &picture_;
}

AnimMembers::AnimMembers(DumperContext& ctx, ByteSource& input, const Palette& palette, unsigned count)
    : ctx_(ctx), input_(input), palette_(palette), count_(count) {
  // Member 0 is seeded here so that starts_.size() - 1 in frame() cannot wrap.
  starts_.push_back(firstAnimMember());
}

const Picture* AnimMembers::frame(size_t i) {
  if (i >= count_) return nullptr;
  picture_.palette = palette_;
  // With the starts of members 0 to 2 known, frame(4) decodes 2, 3 and 4 and appends starts 3 to
  // 5.
  for (size_t k = std::min(i, starts_.size() - 1);; ++k) {
    uint32_t size = 0;
    uint64_t next = 0;
    if (!decodeAnimMemberSize(input_, starts_[k], size).ok() ||
        !decodeAnimMember(input_, starts_[k], size, ctx_.backgroundIndex, decodeLimits(ctx_), picture_, next)
             .ok())
      return nullptr;
    // Replaying an earlier member must not append, or starts_[k] would stop matching member k.
    if (k + 1 == starts_.size()) starts_.push_back(next);
    if (k == i) return &picture_;
  }
}

}  // namespace gfxkit

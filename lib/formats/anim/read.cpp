/*
 * Reads an ANIM piece by piece, so that a caller can step through it: the count first, then for
 * each member its size field and the DELT behind it. The positions passed around are file offsets
 * of size fields, the first coming from firstAnimMember.
 */
#include "gfxkit/formats/anim.h"
#include "gfxkit/formats/delt.h"
#include "lib/core/bytes.h"
#include "lib/formats/anim/layout.h"

namespace gfxkit {

uint64_t firstAnimMember() { return anim::kCountSize; }

CodecResult decodeAnimCount(ByteSource& source, int16_t& count) {
  uint8_t field[anim::kCountSize] = {};
  SourceReader in(source, anim::kCount);
  in.read(field, sizeof field);
  count = load16s(field);
  if (in.failed()) return CodecResult::fail(CodecError::ReadFault);
  // A count of 0x8000 or more is below 0 as the game reads it: no ANIM stores one.
  return count < 0 ? CodecResult::fail(CodecError::DamagedAnim) : CodecResult{};
}

CodecResult decodeAnimMemberSize(ByteSource& source, uint64_t position, uint32_t& size) {
  uint8_t field[anim::kMemberSizeField] = {};
  SourceReader in(source, position);
  in.read(field, sizeof field);
  size = load32(field);
  return in.failed() ? CodecResult::fail(CodecError::ReadFault) : CodecResult{};
}

CodecResult decodeAnimMember(ByteSource& source, uint64_t position, uint32_t size, uint8_t background,
                             const DecodeLimits& limits, Picture& picture, uint64_t& next,
                             StoredColours* stored, bool* storesBackground) {
  // Set before decoding, so the caller can go on past a member that fails. The sum is 64 bits
  // wide, so a size near the 32-bit maximum does not wrap.
  next = position + anim::kMemberSizeField + uint64_t(size);
  return decodeDelt(source, position + anim::kMemberSizeField, size, background, limits, picture, nullptr,
                    stored, storesBackground);
}

}  // namespace gfxkit

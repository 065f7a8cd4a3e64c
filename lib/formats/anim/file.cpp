/*
 * Reads a whole ANIM held in memory into a list of members and writes such a list back. Reading
 * walks from one size field to the next and stops at the first error; writing checks every member
 * before the first byte goes out.
 */
#include "lib/formats/delt/file.h"

#include <cstdint>

#include "gfxkit/formats/anim.h"
#include "lib/formats/anim/layout.h"

namespace gfxkit {

Decoded<AnimFile> decodeAnimFile(std::span<const uint8_t> bytes, const DeltOptions& options) {
  Decoded<AnimFile> out;
  SpanSource source(bytes);
  int16_t count = 0;
  out.result = decodeAnimCount(source, count);
  uint64_t position = firstAnimMember();
  for (int i = 0; out.ok() && i < count; ++i) {
    uint32_t size = 0;
    if (const CodecResult field = decodeAnimMemberSize(source, position, size); !field.ok()) {
      out.result.error = field.error;
      break;
    }
    Decoded<DeltFile> member = decodeDeltFileAt(source, position + anim::kMemberSizeField, size, options);
    // The member's outcome, with the warnings of the members before it.
    for (uint32_t k = 0; k < out.result.warnings; ++k) member.result.warn(out.result.warning);
    // Replaces the result as a whole, so a member's error ends the loop; its value is still
    // appended below.
    out.result = member.result;
    out.value.members.push_back(std::move(member.value));
    // Steps by the declared size, not by what the decoder used: position 2 and size 100 lead to
    // 106.
    position += anim::kMemberSizeField + uint64_t(size);
  }
  return out;
}

CodecResult encodeAnimFile(ByteSink& sink, const AnimFile& anim) {
  if (anim.members.size() > size_t(INT16_MAX)) return CodecResult::fail(CodecError::SizeOverflow);
  for (const DeltFile& member : anim.members)
    if (const CodecResult check = checkDeltFile(member); !check.ok()) return check;
  encodeAnimCount(sink, int16_t(anim.members.size()));
  for (const DeltFile& member : anim.members) writeDeltFile(sink, member, true);
  return {};
}

}  // namespace gfxkit

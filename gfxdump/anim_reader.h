#pragma once
// The ANIM decoder: a member count, then each member as a DELT after its 32-bit size.
#include <cstdint>

#include "common/byteio.h"
#include "common/codec.h"
#include "common/picture.h"
#include "gfxdump/delt_reader.h"

namespace gfx {

// The offset of the first member.
uint64_t firstAnimMember();
// The member count; ReadFault when the bytes hold none.
CodecResult decodeAnimCount(ByteSource& source, int16_t& count);
// The size field of the member at position; ReadFault when the bytes hold none.
CodecResult decodeAnimMemberSize(ByteSource& source, uint64_t position, uint32_t& size);
// The member's DELT, which follows its size field; next is where the member after it starts.
// stored and storesBackground as for decodeDelt.
CodecResult decodeAnimMember(ByteSource& source, uint64_t position, uint32_t size, uint8_t background,
                             const DecodeLimits& limits, Picture& picture, uint64_t& next,
                             StoredColours* stored = nullptr, bool* storesBackground = nullptr);

}  // namespace gfx

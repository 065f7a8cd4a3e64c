#pragma once
// The ANIM decoder: a member count, then each member as a DELT after its 32-bit size.
// The ANIM coder: a member count, then each member as a DELT after its 32-bit size.

#include <cstdint>

#include "gfxkit/byteio.h"
#include "gfxkit/formats/delt.h"
#include "gfxkit/picture.h"
#include "gfxkit/result.h"

namespace gfxkit {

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

void encodeAnimCount(ByteSink& sink, int16_t count);
// One member; the picture must have passed checkDeltPicture.
void encodeAnimMember(ByteSink& sink, const Picture& picture, uint8_t background);

}  // namespace gfxkit

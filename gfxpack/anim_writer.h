#pragma once
// The ANIM coder: a member count, then each member as a DELT after its 32-bit size.
#include <cstdint>

#include "common/byteio.h"
#include "common/picture.h"

namespace gfx {

void encodeAnimCount(ByteSink& sink, int16_t count);
// One member; the picture must have passed checkDeltPicture.
void encodeAnimMember(ByteSink& sink, const Picture& picture, uint8_t background);

}  // namespace gfx

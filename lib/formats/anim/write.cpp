/*
 * Writes the count that opens an ANIM and its single members. The caller writes the count first,
 * then that many members.
 */
#include "gfxkit/formats/anim.h"
#include "gfxkit/formats/delt.h"
#include "lib/core/bytes.h"
#include "lib/formats/anim/layout.h"

namespace gfxkit {

void encodeAnimCount(ByteSink& sink, int16_t count) {
  uint8_t field[anim::kCountSize];
  store16(field, uint16_t(count));
  sink.write(field, sizeof field);
}

void encodeAnimMember(ByteSink& sink, const Picture& picture, uint8_t background) {
  encodeDelt(sink, picture, background, true);
}

}  // namespace gfxkit

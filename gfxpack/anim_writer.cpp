/*
 * Writes an ANIM's 16-bit member count, then one member per call through encodeDelt. The count
 * goes first and is not patched later.
 */
#include "gfxpack/anim_writer.h"

#include "common/bytes.h"
#include "common/formats/anim.h"
#include "gfxpack/delt_writer.h"

namespace gfx {

void encodeAnimCount(ByteSink& sink, int16_t count) {
  uint8_t field[anim::kCountSize];
  store16(field, uint16_t(count));
  sink.write(field, sizeof field);
}

void encodeAnimMember(ByteSink& sink, const Picture& picture, uint8_t background) {
  encodeDelt(sink, picture, background, true);
}

}  // namespace gfx

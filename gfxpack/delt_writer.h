#pragma once
// The DELT writer, shared by the DELT flows and the ANIM block.
#include <cstddef>
#include <cstdint>

#include "gfxpack/packer.h"

namespace gfx {

// Run-length codes one span of n >= 1 pixels into dest, which must have room for
// n + n / 127 + 1 bytes; returns the number of bytes written.
size_t packDeltSpan(const uint8_t* source, unsigned n, uint8_t* dest);

struct EncodedLine {
  size_t bytes = 0;         // bytes of line records placed in the buffer
  uint16_t lastX = 0xFFFF;  // x of the line's last stored pixel; 0xFFFF when none
};
// All line records of one picture line (width <= delt::kMaxWidth), background colour taken from
// ctx.conversion; buffer holds delt::lineCapacity(width) bytes.
EncodedLine encodeDeltLine(const PackerContext& ctx, const uint8_t* line, unsigned width, uint16_t y,
                           uint8_t* buffer);

// Writes one complete DELT of picture at the file's current position, in one transfer, after
// its 32-bit size when sizePrefix (an ANIM member). source is the file the picture came from,
// named when the picture is refused.
[[nodiscard]] Status writeDelt(PackerContext& ctx, DataFile& file, const Picture& picture,
                               const DataFile& source, bool sizePrefix = false);

// Every DELT and ANIM picture is converted with light colours allowed and colour 0 usable; with
// the S switch no opaque pixel may turn into the transparent colour.
void setLfdPaletteSettings(PackerContext& ctx, bool solidSwitch);

}  // namespace gfx

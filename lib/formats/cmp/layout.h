#pragma once
// Byte layout of a CMP: the 32 light tables, table L at L x 256, then the light ramp.
#include <cstddef>

#include "gfxkit/formats/cmp.h"

namespace gfxkit::cmp {

inline constexpr size_t kTables = 0;
inline constexpr size_t kRamp = kTables + kLevels * kTableSize;  // 8192
static_assert(kRamp + kRampSize == kFileSize);

}  // namespace gfxkit::cmp

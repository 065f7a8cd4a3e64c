#pragma once
// Byte layout of a PLT: the first and the last index, (last - first + 1) 8-bit triples, a count
// byte, then per cycle a 16-bit rate and the low and high index. Little-endian.
#include <cstddef>

#include "gfxkit/formats/plt.h"

namespace gfxkit::plt {

inline constexpr size_t kFirst = 0, kLast = 1, kColours = 2;
// Per cycle, from its start.
inline constexpr size_t kRate = 0, kLow = 2, kHigh = 3;
// The count byte of a PLT without cycles.
inline constexpr uint8_t kNoCycles = 0;

}  // namespace gfxkit::plt

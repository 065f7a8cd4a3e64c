#pragma once
// Byte layout of a FNT: "FNT", a version byte, six single-byte values, 22 unused bytes; then for
// each character from the first to the last a width byte and width x height pixels, column by
// column, each column bottom pixel first.
#include <cstddef>

#include "gfxkit/formats/fnt.h"

namespace gfxkit::fnt {

inline constexpr size_t kVersionAt = 3, kHeight = 4, kSpacing = 5, kBlankAdvance = 6, kLineExtra = 7;
inline constexpr size_t kFirst = 8, kLast = 9, kUnused = 10;
static_assert(kUnused + kUnusedSize == kHeaderSize);

}  // namespace gfxkit::fnt

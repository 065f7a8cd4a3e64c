#pragma once
#include <cstdint>

namespace gfx {

// 0 for success, -1 for a failure whose message has already been printed.
using Status = int16_t;
inline constexpr Status kOk = 0;
inline constexpr Status kFail = -1;

}  // namespace gfx

#pragma once
// Byte layout of an ANIM: a signed 16-bit member count, then per member a 32-bit size and a
// complete DELT of exactly that many bytes, without padding.
#include <cstddef>

namespace gfxkit::anim {

inline constexpr size_t kCount = 0;
inline constexpr size_t kCountSize = 2;
inline constexpr size_t kMemberSizeField = 4;  // precedes each member; counts the DELT only

}  // namespace gfxkit::anim

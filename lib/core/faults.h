#pragma once
// What keeps a picture from being written by the whole-file coders, which trust its fields: the
// texts their fault functions give.
#include <cstdint>
#include <string_view>

#include "gfxkit/picture.h"

namespace gfxkit {

inline constexpr std::string_view kPixelsNotSized = "Pixels do not match the picture's size";
inline constexpr std::string_view kTrueColourNotMapped = "True color picture: map it to a palette first";
inline constexpr std::string_view kTooLargeForOffsets = "Too large for the format's 32-bit offsets";

// Empty when the picture's indices can be written as they stand.
inline std::string_view indexedPictureFault(const Picture& picture) {
  if (picture.pixels.size() != size_t(picture.width) * picture.height) return kPixelsNotSized;
  if (picture.trueColour) return kTrueColourNotMapped;
  return {};
}

// The most bytes a file may have for its 32-bit offsets and sizes to reach every part of it.
inline constexpr uint64_t kMostOffsetBytes = UINT32_MAX;

}  // namespace gfxkit

#pragma once
// The one in-memory picture every converter holds: 8-bit indices, rows bottom row first.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "gfxkit/palette.h"
#include "gfxkit/result.h"

namespace gfxkit {

// The allocator of picture buffers: a big one starts on a 2 MiB boundary and asks for big pages,
// so that all of it, not only its inner part, can lie on them (a 16 MiB picture then takes
// some ten page faults instead of more than a thousand).
// Throws std::bad_alloc when the memory cannot be had.
void* allocateBuffer(size_t bytes);
void releaseBuffer(void* p, size_t bytes) noexcept;
template <class T>
struct PictureAllocator {
  using value_type = T;
  PictureAllocator() = default;
  template <class U>
  PictureAllocator(const PictureAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(allocateBuffer(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { releaseBuffer(p, n * sizeof(T)); }
  // resize() leaves new pixels unset, for a reader that sets every one (allocateToOverwrite),
  // so that the pixels its one transfer fills are not filled twice. Every other way of making
  // pixels (assign, insert, a copy) gives them a value.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const PictureAllocator<U>&) const noexcept {
    return true;
  }
};
using PixelBuffer = std::vector<uint8_t, PictureAllocator<uint8_t>>;
// Pixels compare with plain byte vectors (as the tests hold them).
inline bool operator==(const PixelBuffer& a, const std::vector<uint8_t>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

struct Picture {
  uint16_t width = 0;
  uint16_t height = 0;
  Palette palette;
  PixelBuffer pixels;  // width x height, memory row 0 = bottom row of the image
  // A true-colour picture (an RGB or grey PNG, a 16/24/32-bit BMP) also carries its colours:
  // width x height x (red, green, blue, alpha), rows in the order of `pixels`. Its indices are
  // sized but meaningless until the picture is mapped to a palette (mapTrueColour).
  bool trueColour = false;
  PixelBuffer rgba;

  // Sizes the pixel buffer for the current width and height (after the limits accepted it),
  // every pixel fill; false when the memory cannot be had.
  [[nodiscard]] bool allocate(uint8_t fill = 0);
  // The same with the pixels left unset, for a reader that sets every one of them (and clears
  // what a short read left out).
  [[nodiscard]] bool allocateToOverwrite();
  // Back to an indexed picture: the colours are dropped.
  void dropTrueColour() {
    trueColour = false;
    PixelBuffer().swap(rgba);
  }
  uint8_t* row(unsigned memoryRow) { return pixels.data() + size_t(memoryRow) * width; }
  const uint8_t* row(unsigned memoryRow) const { return pixels.data() + size_t(memoryRow) * width; }
  // Image row y counted from the top.
  uint8_t* topRow(unsigned y) { return row(height - 1u - y); }
  const uint8_t* topRow(unsigned y) const { return row(height - 1u - y); }
};

// Whether a picture of width x height fits the limits: LowMemory with the bytes it needs when
// not. The product is taken in 32 bits, as the message has always shown it.
CodecResult checkPictureSize(uint16_t width, uint16_t height, const DecodeLimits& limits);
// Both refusals of sizePicture without allocating anything: LowMemory as checkPictureSize, then
// TooLarge (needed: the pixels, limit: the most allowed) for more pixels than the limits allow.
CodecResult checkPictureClaim(uint16_t width, uint16_t height, const DecodeLimits& limits);
// Sets the size and allocates the pixels (every one fill) once checkPictureSize accepted it and
// the picture has no more pixels than the run accepts (TooLarge).
CodecResult sizePicture(Picture& picture, uint16_t width, uint16_t height, const DecodeLimits& limits,
                        uint8_t fill = 0);
// The same with the pixels left unset (Picture::allocateToOverwrite).
CodecResult sizePictureToOverwrite(Picture& picture, uint16_t width, uint16_t height,
                                   const DecodeLimits& limits);

// Sizes a true-colour picture: the limits are asked for the indices and for the colours (four
// bytes a pixel) before anything is allocated.
CodecResult sizeTrueColourPicture(Picture& picture, uint16_t width, uint16_t height,
                                  const DecodeLimits& limits);

// Columns per strip when a picture's columns move to or from a file: some 256 KiB per strip, so
// that a big picture takes few transfers, in whole tiles, and no more than the picture has.
unsigned stripColumns(unsigned width, unsigned height);

// Copies column x, bottom pixel first, into buffer (height bytes).
void extractColumn(const Picture& picture, unsigned x, uint8_t* buffer);
// Copies count columns from column x0 on into columns (count x height bytes, one column after
// the other, each bottom pixel first). Works in small tiles: the rows of a wide picture lie far
// apart, and a column at a time misses the cache on every pixel.
void extractColumns(const Picture& picture, unsigned x0, unsigned count, uint8_t* columns);
// The reverse: count columns (count x height bytes) into the picture from column x0 on.
void storeColumns(Picture& picture, unsigned x0, unsigned count, const uint8_t* columns);

}  // namespace gfxkit

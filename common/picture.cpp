#include "common/picture.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/dospath.h"

namespace gfx {

namespace {

// A tile of 64 x 64 pixels is copied out of the picture, turned around and copied into place;
// the tile buffers stay in the first-level cache, whatever the distance between picture rows.
constexpr size_t kTile = 64;

// to[c * kTile + r] = from[r * kTile + c] for r < rows, c < cols.
void turnTile(const uint8_t* from, uint8_t* to, size_t rows, size_t cols) {
  size_t r0 = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Whole blocks of 8 x 8 bytes, turned in three rounds of swaps inside 64-bit words.
    for (; r0 + 8 <= rows; r0 += 8) {
      size_t c0 = 0;
      for (; c0 + 8 <= cols; c0 += 8) {
        uint64_t x[8];
        for (size_t i = 0; i < 8; ++i) std::memcpy(&x[i], from + (r0 + i) * kTile + c0, 8);
        auto swap = [&](size_t a, size_t b, unsigned shift, uint64_t mask) {
          const uint64_t t = ((x[a] >> shift) ^ x[b]) & mask;
          x[b] ^= t;
          x[a] ^= t << shift;
        };
        for (size_t i = 0; i < 8; i += 2) swap(i, i + 1, 8, 0x00FF00FF00FF00FFull);
        for (size_t i : {0, 1, 4, 5}) swap(i, i + 2, 16, 0x0000FFFF0000FFFFull);
        for (size_t i = 0; i < 4; ++i) swap(i, i + 4, 32, 0x00000000FFFFFFFFull);
        for (size_t i = 0; i < 8; ++i) std::memcpy(to + (c0 + i) * kTile + r0, &x[i], 8);
      }
      for (size_t r = r0; r < r0 + 8; ++r)
        for (size_t c = c0; c < cols; ++c) to[c * kTile + r] = from[r * kTile + c];
    }
  }
  for (size_t r = r0; r < rows; ++r)
    for (size_t c = 0; c < cols; ++c) to[c * kTile + r] = from[r * kTile + c];
}

}  // namespace

void Picture::allocate() {
  const size_t n = size_t(width) * height;
  if (pixels.capacity() < n) {
    // The old buffer goes first, and the new one may ask for big pages before it is touched.
    std::vector<uint8_t>().swap(pixels);
    pixels.reserve(n);
    adviseLargeBuffer(pixels.data(), pixels.capacity());
  }
  pixels.assign(n, 0);
}

void extractColumn(const Picture& picture, unsigned x, uint8_t* buffer) {
  const uint8_t* p = picture.pixels.data() + x;
  const size_t w = picture.width;
  for (unsigned y = 0; y < picture.height; ++y, p += w) buffer[y] = *p;
}

void extractColumns(const Picture& picture, unsigned x0, unsigned count, uint8_t* columns) {
  const size_t w = picture.width, h = picture.height;
  alignas(64) uint8_t rowsTile[kTile * kTile];
  alignas(64) uint8_t columnsTile[kTile * kTile];
  for (size_t y0 = 0; y0 < h; y0 += kTile) {
    const size_t rows = std::min(kTile, h - y0);
    for (size_t c0 = 0; c0 < count; c0 += kTile) {
      const size_t cols = std::min(kTile, count - c0);
      const uint8_t* from = picture.pixels.data() + y0 * w + x0 + c0;
      for (size_t r = 0; r < rows; ++r) std::memcpy(rowsTile + r * kTile, from + r * w, cols);
      turnTile(rowsTile, columnsTile, rows, cols);
      for (size_t c = 0; c < cols; ++c) std::memcpy(columns + (c0 + c) * h + y0, columnsTile + c * kTile, rows);
    }
  }
}

void storeColumns(Picture& picture, unsigned x0, unsigned count, const uint8_t* columns) {
  const size_t w = picture.width, h = picture.height;
  alignas(64) uint8_t columnsTile[kTile * kTile];
  alignas(64) uint8_t rowsTile[kTile * kTile];
  for (size_t y0 = 0; y0 < h; y0 += kTile) {
    const size_t rows = std::min(kTile, h - y0);
    for (size_t c0 = 0; c0 < count; c0 += kTile) {
      const size_t cols = std::min(kTile, count - c0);
      for (size_t c = 0; c < cols; ++c) std::memcpy(columnsTile + c * kTile, columns + (c0 + c) * h + y0, rows);
      turnTile(columnsTile, rowsTile, cols, rows);
      uint8_t* to = picture.pixels.data() + y0 * w + x0 + c0;
      for (size_t r = 0; r < rows; ++r) std::memcpy(to + r * w, rowsTile + r * kTile, cols);
    }
  }
}

}  // namespace gfx

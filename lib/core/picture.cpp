#include "gfxkit/picture.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/host.h"
#include "platform/simd.h"

namespace gfxkit {

namespace {

// A tile of 64 x 64 pixels is copied out of the picture, turned around and copied into place;
// the tile buffers stay in the first-level cache, whatever the distance between picture rows.
constexpr size_t kTile = 64;

#ifdef GFXKIT_SSE2
// Blocks of 16 x 16 bytes, turned in four rounds of interleaves (SSE2 is part of every x86-64).
constexpr size_t kBlock = 16;
void turnBlock(const uint8_t* from, uint8_t* to) {
  __m128i r[16], a[16], b[16], c[16];
  for (size_t i = 0; i < 16; ++i) r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * kTile));
  // a[2i], a[2i + 1]: rows 2i and 2i + 1 byte by byte, columns 0-7 and 8-15.
  for (size_t i = 0; i < 8; ++i) {
    a[2 * i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
    a[2 * i + 1] = _mm_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
  }
  // b[4q + k]: rows 4q to 4q + 3, columns 4k to 4k + 3, a column in 4 bytes.
  for (size_t q = 0; q < 4; ++q) {
    const __m128i* g = a + 4 * q;
    b[4 * q + 0] = _mm_unpacklo_epi16(g[0], g[2]);
    b[4 * q + 1] = _mm_unpackhi_epi16(g[0], g[2]);
    b[4 * q + 2] = _mm_unpacklo_epi16(g[1], g[3]);
    b[4 * q + 3] = _mm_unpackhi_epi16(g[1], g[3]);
  }
  // c[8h + k]: rows 8h to 8h + 7, columns 2k and 2k + 1, a column in 8 bytes.
  for (size_t h = 0; h < 2; ++h) {
    const __m128i* g = b + 8 * h;
    for (size_t k = 0; k < 4; ++k) {
      c[8 * h + 2 * k] = _mm_unpacklo_epi32(g[k], g[4 + k]);
      c[8 * h + 2 * k + 1] = _mm_unpackhi_epi32(g[k], g[4 + k]);
    }
  }
  for (size_t k = 0; k < 8; ++k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (2 * k) * kTile), _mm_unpacklo_epi64(c[k], c[8 + k]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (2 * k + 1) * kTile),
                     _mm_unpackhi_epi64(c[k], c[8 + k]));
  }
}
#else
// Blocks of 8 x 8 bytes, turned in three rounds of swaps inside 64-bit words.
constexpr size_t kBlock = std::endian::native == std::endian::little ? 8 : 0;
void turnBlock(const uint8_t* from, uint8_t* to) {
  uint64_t x[8];
  for (size_t i = 0; i < 8; ++i) std::memcpy(&x[i], from + i * kTile, 8);
  auto swap = [&](size_t a, size_t b, unsigned shift, uint64_t mask) {
    const uint64_t t = ((x[a] >> shift) ^ x[b]) & mask;
    x[b] ^= t;
    x[a] ^= t << shift;
  };
  for (size_t i = 0; i < 8; i += 2) swap(i, i + 1, 8, 0x00FF00FF00FF00FFull);
  for (size_t i : {0, 1, 4, 5}) swap(i, i + 2, 16, 0x0000FFFF0000FFFFull);
  for (size_t i = 0; i < 4; ++i) swap(i, i + 4, 32, 0x00000000FFFFFFFFull);
  for (size_t i = 0; i < 8; ++i) std::memcpy(to + i * kTile, &x[i], 8);
}
#endif

// to[c * kTile + r] = from[r * kTile + c] for r < rows, c < cols: whole blocks where they fit,
// a byte at a time along the edges.
void turnTile(const uint8_t* from, uint8_t* to, size_t rows, size_t cols) {
  size_t r0 = 0;
  if constexpr (kBlock != 0) {
    for (; r0 + kBlock <= rows; r0 += kBlock) {
      size_t c0 = 0;
      for (; c0 + kBlock <= cols; c0 += kBlock) turnBlock(from + r0 * kTile + c0, to + c0 * kTile + r0);
      for (size_t r = r0; r < r0 + kBlock; ++r)
        for (size_t c = c0; c < cols; ++c) to[c * kTile + r] = from[r * kTile + c];
    }
  }
  for (size_t r = r0; r < rows; ++r)
    for (size_t c = 0; c < cols; ++c) to[c * kTile + r] = from[r * kTile + c];
}

// n pieces of len bytes from one stride to another; whole tile rows get a copy of fixed size.
void copyPieces(uint8_t* to, size_t toStride, const uint8_t* from, size_t fromStride, size_t n, size_t len) {
  if (len == kTile) {
    for (size_t i = 0; i < n; ++i) std::memcpy(to + i * toStride, from + i * fromStride, kTile);
  } else {
    for (size_t i = 0; i < n; ++i) std::memcpy(to + i * toStride, from + i * fromStride, len);
  }
}

// Pieces of a tile that lie a picture row apart are thousands of bytes from one another, and the
// hardware's prefetcher does not follow them across pages: the row kAhead rows on is asked for
// as each piece is copied, with the hint for the outer caches (the pieces of a tile share one set
// of the first-level cache). ahead rows lie past the n of the tile; rows past those are not
// asked for.
constexpr size_t kAhead = 32;

template <bool kForWriting>
inline void askFor(const uint8_t* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p, kForWriting ? 1 : 0, 1);
#else
  (void)p;
#endif
}

template <bool kIntoRows>
void copyPiecesAhead(uint8_t* to, size_t toStride, const uint8_t* from, size_t fromStride, size_t n,
                     size_t len, size_t ahead) {
  const size_t asked = n + ahead > kAhead ? n + ahead - kAhead : 0;  // pieces that ask for a row
  auto copy = [&](size_t size) {
    for (size_t i = 0; i < n; ++i) {
      if (i < asked) {
        if constexpr (kIntoRows)
          askFor<true>(to + (i + kAhead) * toStride);
        else
          askFor<false>(from + (i + kAhead) * fromStride);
      }
      std::memcpy(to + i * toStride, from + i * fromStride, size);
    }
  };
  if (len == kTile)
    copy(kTile);
  else
    copy(len);
}

}  // namespace

namespace {
constexpr size_t kBigPage = size_t(2) << 20;
}  // namespace

void* allocateBuffer(size_t bytes) {
  if (bytes < kBigPage) return ::operator new(bytes);
  // From a big-page boundary on, big pages asked for before anything touches them; the last
  // part of a big page that the buffer does not fill stays on small pages (none is made
  // resident for nothing).
  const size_t rounded = (bytes + kBigPage - 1) / kBigPage * kBigPage;
  void* p = std::aligned_alloc(kBigPage, rounded);
  if (p == nullptr) throw std::bad_alloc();
  adviseLargeBuffer(p, bytes);
  return p;
}

void releaseBuffer(void* p, size_t bytes) noexcept {
  if (bytes < kBigPage) {
    ::operator delete(p);
  } else {
    std::free(p);
  }
}

namespace {

// Sizes pixels to n, every one fill, or left unset when fill is below 0.
bool sizeBuffer(PixelBuffer& pixels, size_t n, int fill) {
  try {
    if (pixels.capacity() < n) {
      // The old buffer goes first.
      PixelBuffer().swap(pixels);
      pixels.reserve(n);
    }
    if (fill >= 0) {
      pixels.assign(n, uint8_t(fill));
    } else {
      pixels.clear();
      pixels.resize(n);
    }
  } catch (const std::bad_alloc&) {
    PixelBuffer().swap(pixels);
    return false;
  }
  return true;
}

CodecResult sizeWith(Picture& picture, uint16_t width, uint16_t height, const DecodeLimits& limits,
                     int fill) {
  picture.dropTrueColour();
  CodecResult r = checkPictureSize(width, height, limits);
  if (!r.ok()) return r;
  if (uint64_t(width) * height > limits.maxPixels) {
    r.error = CodecError::TooLarge;
    r.needed = uint32_t(width) * height;
    r.limit = limits.maxPixels;
    return r;
  }
  picture.width = width;
  picture.height = height;
  if (!(fill < 0 ? picture.allocateToOverwrite() : picture.allocate(uint8_t(fill)))) {
    r.error = CodecError::LowMemory;
    r.needed = uint32_t(width) * height;
  }
  return r;
}

}  // namespace

bool Picture::allocate(uint8_t fill) { return sizeBuffer(pixels, size_t(width) * height, fill); }

bool Picture::allocateToOverwrite() { return sizeBuffer(pixels, size_t(width) * height, -1); }

CodecResult checkPictureSize(uint16_t width, uint16_t height, const DecodeLimits& limits) {
  CodecResult r;
  const uint32_t n = uint32_t(width) * height;
  if (n > limits.maxPictureBytes) {
    r.error = CodecError::LowMemory;
    r.needed = n;
  }
  return r;
}

CodecResult checkPictureClaim(uint16_t width, uint16_t height, const DecodeLimits& limits) {
  CodecResult r = checkPictureSize(width, height, limits);
  if (r.ok() && uint64_t(width) * height > limits.maxPixels) {
    r.error = CodecError::TooLarge;
    r.needed = uint32_t(width) * height;
    r.limit = limits.maxPixels;
  }
  return r;
}

CodecResult sizePicture(Picture& picture, uint16_t width, uint16_t height, const DecodeLimits& limits,
                        uint8_t fill) {
  return sizeWith(picture, width, height, limits, fill);
}

CodecResult sizePictureToOverwrite(Picture& picture, uint16_t width, uint16_t height,
                                   const DecodeLimits& limits) {
  return sizeWith(picture, width, height, limits, -1);
}

CodecResult sizeTrueColourPicture(Picture& picture, uint16_t width, uint16_t height,
                                  const DecodeLimits& limits) {
  picture.dropTrueColour();
  const uint64_t colours = uint64_t(width) * height * 4;
  if (colours > limits.maxPictureBytes) {
    CodecResult r;
    r.error = CodecError::LowMemory;
    r.needed = uint32_t(std::min<uint64_t>(colours, UINT32_MAX));
    return r;
  }
  CodecResult r = sizePicture(picture, width, height, limits);
  if (!r.ok()) return r;
  try {
    // On big pages too, as the indices are (PictureAllocator).
    picture.rgba.assign(size_t(colours), 0);
  } catch (const std::bad_alloc&) {
    PixelBuffer().swap(picture.rgba);
    r.error = CodecError::LowMemory;
    r.needed = uint32_t(std::min<uint64_t>(colours, UINT32_MAX));
    return r;
  }
  picture.trueColour = true;
  return r;
}

unsigned stripColumns(unsigned width, unsigned height) {
  constexpr size_t kStripBytes = size_t(256) << 10;
  const size_t tiles = std::max<size_t>(1, kStripBytes / std::max(height, 1u) / kTile);
  return unsigned(std::min<size_t>(tiles * kTile, std::max(width, 1u)));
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
      copyPiecesAhead<false>(rowsTile, kTile, from, w, rows, cols, std::min(kAhead, h - y0 - rows));
      turnTile(rowsTile, columnsTile, rows, cols);
      copyPieces(columns + c0 * h + y0, h, columnsTile, kTile, cols, rows);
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
      copyPieces(columnsTile, kTile, columns + c0 * h + y0, h, cols, rows);
      turnTile(columnsTile, rowsTile, cols, rows);
      copyPiecesAhead<true>(picture.pixels.data() + y0 * w + x0 + c0, w, rowsTile, kTile, rows, cols,
                            std::min(kAhead, h - y0 - rows));
    }
  }
}

}  // namespace gfxkit

#include "common/png.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef GFXKIT_HAVE_PNG
#include <spng.h>
#endif

namespace gfx {

namespace {
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}  // namespace

bool probePng(std::span<const uint8_t> head) {
  return head.size() >= sizeof kSignature && std::memcmp(head.data(), kSignature, sizeof kSignature) == 0;
}

#ifndef GFXKIT_HAVE_PNG

bool pngAvailable() { return false; }

CodecResult decodePng(ByteSource& source, const DecodeLimits&, Picture& picture) {
  picture.dropTrueColour();
  uint8_t head[8] = {};
  SourceReader in(source);
  in.read(head, sizeof head);
  return CodecResult::fail(probePng(head) ? CodecError::NoPng : CodecError::NotPng);
}

bool encodePng(ByteSink&, const Picture&) { return false; }

#else

namespace {

// Ancillary chunks (text, profiles) are kept to a few MiB: a file cannot make the reader hold
// more than that besides the picture.
constexpr size_t kChunkLimit = size_t(8) << 20;
constexpr size_t kChunkCache = size_t(32) << 20;
// zlib level 6 with zlib's default strategy, as most programs write.
constexpr int kCompressionLevel = 6;

struct Context {
  spng_ctx* ctx;
  explicit Context(int flags) : ctx(spng_ctx_new(flags)) {}
  ~Context() { spng_ctx_free(ctx); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
};

int readFromSource(spng_ctx*, void* user, void* dest, size_t length) {
  SourceReader& in = *static_cast<SourceReader*>(user);
  if (in.read(dest, length) != length) return SPNG_IO_EOF;
  return 0;
}

int writeToSink(spng_ctx*, void* user, void* data, size_t length) {
  static_cast<ByteSink*>(user)->write(data, length);
  return 0;
}

CodecResult failure(int error, const SourceReader& in) {
  if (error == SPNG_IO_EOF || error == SPNG_IO_ERROR || in.failed())
    return CodecResult::fail(CodecError::ReadFault);
  if (error == SPNG_ESIGNATURE) return CodecResult::fail(CodecError::NotPng);
  return CodecResult::fail(CodecError::DamagedPng);
}

// Decodes the rows into memory rows bottom row first. Rows of a picture that is not interlaced
// come one at a time, each into its place; an interlaced one is decoded whole and turned over.
int decodeRows(spng_ctx* ctx, const spng_ihdr& ihdr, uint8_t* data, size_t rowBytes, unsigned rows,
               int format, int flags);

// The image rows come top row first; the picture keeps its bottom row first.
void flipRows(uint8_t* data, size_t rowBytes, unsigned rows) {
  std::vector<uint8_t> swap(rowBytes);
  for (unsigned top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = data + size_t(top) * rowBytes;
    uint8_t* b = data + size_t(bottom) * rowBytes;
    std::memcpy(swap.data(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, swap.data(), rowBytes);
  }
}

int decodeRows(spng_ctx* ctx, const spng_ihdr& ihdr, uint8_t* data, size_t rowBytes, unsigned rows,
               int format, int flags) {
  if (ihdr.interlace_method != SPNG_INTERLACE_NONE) {
    const int error = spng_decode_image(ctx, data, rowBytes * rows, format, flags);
    if (error == 0) flipRows(data, rowBytes, rows);
    return error;
  }
  int error = spng_decode_image(ctx, nullptr, 0, format, flags | SPNG_DECODE_PROGRESSIVE);
  for (unsigned y = 0; error == 0 && y < rows; ++y) {
    error = spng_decode_row(ctx, data + size_t(rows - 1 - y) * rowBytes, rowBytes);
    if (error == SPNG_EOI && y == rows - 1) error = 0;
  }
  return error;
}

}  // namespace

bool pngAvailable() { return true; }

CodecResult decodePng(ByteSource& source, const DecodeLimits& limits, Picture& picture) {
  picture.dropTrueColour();
  SourceReader in(source);
  {
    uint8_t head[8] = {};
    in.read(head, sizeof head);
    if (!probePng(head)) return CodecResult::fail(CodecError::NotPng);
    in.seek(0);
  }
  Context png(0);
  if (!png.ctx) return CodecResult::fail(CodecError::LowMemory);
  spng_set_png_stream(png.ctx, readFromSource, &in);
  spng_set_chunk_limits(png.ctx, kChunkLimit, kChunkCache);
  // A picture is at most 65535 pixels each way; the header check refuses more before any row.
  spng_set_image_limits(png.ctx, 65535, 65535);
  spng_ihdr ihdr{};
  int error = spng_get_ihdr(png.ctx, &ihdr);
  if (error == SPNG_EUSER_WIDTH || error == SPNG_EUSER_HEIGHT)
    return CodecResult::fail(CodecError::PictureTooBig);
  if (error != 0) return failure(error, in);
  const uint16_t width = uint16_t(ihdr.width), height = uint16_t(ihdr.height);

  if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED) {
    CodecResult result = sizePicture(picture, width, height, limits);
    if (!result.ok()) return result;
    picture.palette = Palette{};
    spng_plte plte{};
    if ((error = spng_get_plte(png.ctx, &plte)) != 0) return failure(error, in);
    for (uint32_t i = 0; i < plte.n_entries && i < 256; ++i) {
      picture.palette.rgb[3 * i + 0] = plte.entries[i].red;
      picture.palette.rgb[3 * i + 1] = plte.entries[i].green;
      picture.palette.rgb[3 * i + 2] = plte.entries[i].blue;
    }
    // The indices as stored: 8-bit ones straight into the picture, smaller ones unpacked.
    const unsigned depth = ihdr.bit_depth;
    const size_t packedRow = (size_t(width) * depth + 7) / 8;
    std::vector<uint8_t> packed;
    uint8_t* into = picture.pixels.data();
    if (depth != 8) {
      try {
        packed.resize(packedRow * height);
      } catch (const std::bad_alloc&) {
        return CodecResult::fail(CodecError::LowMemory);
      }
      into = packed.data();
    }
    if ((error = decodeRows(png.ctx, ihdr, into, packedRow, height, SPNG_FMT_PNG, 0)) != 0)
      return failure(error, in);
    if (depth != 8) {
      const unsigned mask = (1u << depth) - 1, perByte = 8 / depth;
      for (unsigned y = 0; y < height; ++y) {
        const uint8_t* src = packed.data() + size_t(y) * packedRow;
        uint8_t* row = picture.row(y);
        for (unsigned x = 0; x < width; ++x) {
          const unsigned shift = 8 - depth * (x % perByte + 1);
          row[x] = uint8_t((src[x / perByte] >> shift) & mask);
        }
      }
    }
    return result;
  }

  // Grey, grey with alpha, RGB and RGBA at 8 or 16 bits, with tRNS applied, as 8-bit RGBA.
  CodecResult result = sizeTrueColourPicture(picture, width, height, limits);
  if (!result.ok()) return result;
  picture.palette = Palette{};
  if ((error = decodeRows(png.ctx, ihdr, picture.rgba.data(), size_t(width) * 4, height, SPNG_FMT_RGBA8,
                          SPNG_DECODE_TRNS)) != 0) {
    picture.dropTrueColour();
    return failure(error, in);
  }
  return result;
}

bool encodePng(ByteSink& sink, const Picture& picture) {
  if (picture.width == 0 || picture.height == 0) return false;
  Context png(SPNG_CTX_ENCODER);
  if (!png.ctx) return false;
  spng_set_png_stream(png.ctx, writeToSink, &sink);
  spng_ihdr ihdr{};
  ihdr.width = picture.width;
  ihdr.height = picture.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
  spng_plte plte{};
  plte.n_entries = 256;
  for (unsigned i = 0; i < 256; ++i) {
    const uint8_t* c = picture.palette.entry(i);
    plte.entries[i] = {c[0], c[1], c[2], 0};
  }
  if (spng_set_ihdr(png.ctx, &ihdr) != 0 || spng_set_plte(png.ctx, &plte) != 0) return false;
  spng_set_option(png.ctx, SPNG_IMG_COMPRESSION_LEVEL, kCompressionLevel);
  // Palette indices are no samples: filters do not predict them, and trying all five per row
  // costs more than it saves.
  spng_set_option(png.ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE);
  if (spng_encode_image(png.ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) !=
      0)
    return false;
  for (unsigned y = 0; y < picture.height; ++y) {
    const int error = spng_encode_row(png.ctx, picture.topRow(y), picture.width);
    if (error != 0 && error != SPNG_EOI) return false;
  }
  return true;
}

#endif

}  // namespace gfx

#include "gfxkit/pictures/png.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "lib/core/bands.h"
#include "lib/pictures/tiers.h"
#include "platform/host.h"
#include "platform/threads.h"

#ifdef GFXKIT_HAVE_PNG
#include <spng.h>
#include <zlib.h>
#ifdef GFXKIT_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif
#endif

namespace gfxkit {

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
bool encodePngPlain(ByteSink&, const Picture&) { return false; }
CodecResult decodePngPlain(ByteSource& source, const DecodeLimits& limits, Picture& picture) {
  return decodePng(source, limits, picture);
}
CodecResult decodePngOwn(ByteSource& source, const DecodeLimits& limits, Picture& picture) {
  return decodePng(source, limits, picture);
}
bool encodePngBanded(ByteSink&, const Picture&, unsigned, unsigned) { return false; }
bool encodePngWhole(ByteSink&, const Picture&) { return false; }
bool pngLibdeflate() { return false; }

#else

namespace {

// Ancillary chunks (text, profiles) are kept to a few MiB: a file cannot make the reader hold
// more than that besides the picture.
constexpr size_t kChunkLimit = size_t(8) << 20;
constexpr size_t kChunkCache = size_t(32) << 20;
// Rows read whole (with the file) up to this much at least.
constexpr uint64_t kWholeRows = uint64_t(16) << 20;
// zlib level 6 with zlib's default strategy, as most programs write.
constexpr int kCompressionLevel = 6;
// From this many pixels on a picture is written by the banded coder, in bands of at least
// kBandPixels, at most kMostBands of them: each band's first block brings its own code tables,
// and 16 bands of a 4096 x 4096 picture of one colour make its file a per cent larger.
constexpr size_t kBandedPixels = size_t(1) << 19;
constexpr size_t kBandedPixelsWithZlib = size_t(1) << 18;
constexpr size_t kBandPixels = size_t(1) << 16;
constexpr size_t kMostBands = 16;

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
  // The rows may end before the last IDAT chunk does: its checksum is read with the chunks after
  // it, and a wrong one is a damaged file, as it is before the rows.
  if (error == 0 && spng_decode_chunks(ctx) == SPNG_ECHUNK_CRC) error = SPNG_ECHUNK_CRC;
  return error;
}

// PNG's numbers are big-endian.
uint32_t loadBig32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void storeBig32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// The CRC-32 of PNG's chunks and the Adler-32 of zlib's stream: libdeflate's where the build has
// it (two and ten times as quick as zlib's here, which counts on pictures of many megabytes).
uint32_t crcOf(uint32_t crc, const uint8_t* data, size_t length) {
#ifdef GFXKIT_HAVE_LIBDEFLATE
  return libdeflate_crc32(crc, data, length);
#else
  return uint32_t(crc32_z(crc, data, length));
#endif
}
uint32_t adlerOf(uint32_t adler, const uint8_t* data, size_t length) {
#ifdef GFXKIT_HAVE_LIBDEFLATE
  return libdeflate_adler32(adler, data, length);
#else
  return uint32_t(adler32_z(adler, data, length));
#endif
}

// Room that is not cleared first: its pages are touched only as it fills.
struct Buffer {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0, capacity = 0;
  bool grow(size_t atLeast) {
    const size_t want = std::max(atLeast, capacity + capacity / 2);
    uint8_t* more = new (std::nothrow) uint8_t[want];
    if (!more) return false;
    if (size != 0) std::memcpy(more, bytes.get(), size);
    bytes.reset(more);
    capacity = want;
    return true;
  }
};

// The rows of the plainest PNGs (8-bit indices, 8-bit RGB with no tRNS, 8-bit RGBA; not
// interlaced) are read here rather than by libspng, whose filters and RGBA conversion go sample
// by sample: the IDAT chunks, each checked against its CRC, through libdeflate (or zlib's
// inflate in a build without it), the filters undone straight into the picture's rows. The
// reader takes only a file of the expected form: one zlib stream that fills the rows exactly and
// ends with the last IDAT, then plain text chunks and IEND. At anything else it gives up, and the
// file goes to libspng from the start, which finds the fault and names it as ever (a file with
// other chunks after its IDATs is read there as well).
class IdatStream {
 public:
  // At the header of the first IDAT chunk.
  IdatStream(ByteSource& source, uint64_t position) : source_(source), position_(position) {}
  bool ok() const { return ok_; }
  // The next piece of the IDAT data; empty after the last IDAT (or at a fault: ok() false).
  std::span<const uint8_t> next() {
    while (ok_ && !ended_ && left_ == 0) {
      if (started_) {
        uint8_t stored[4];
        if (source_.read(position_, stored) != 4 || loadBig32(stored) != crc_) return fault();
        position_ += 4;
      }
      uint8_t head[8];
      if (source_.read(position_, head) != 8) return fault();
      if (std::memcmp(head + 4, "IDAT", 4) != 0) {
        if (!started_ || !endsWell(head)) return fault();
        ended_ = true;
        return {};
      }
      left_ = loadBig32(head);
      if (left_ > 0x7FFFFFFFu) return fault();
      started_ = true;
      crc_ = crcOf(0, head + 4, 4);
      position_ += 8;
    }
    if (!ok_ || ended_) return {};
    if (!buffer_) {
      buffer_.reset(new (std::nothrow) uint8_t[kPiece]);
      if (!buffer_) return fault();
    }
    const size_t n = std::min<size_t>(left_, kPiece);
    if (source_.read(position_, {buffer_.get(), n}) != n) return fault();
    crc_ = crcOf(crc_, buffer_.get(), n);
    position_ += n;
    left_ -= uint32_t(n);
    return {buffer_.get(), n};
  }

 private:
  static constexpr size_t kPiece = size_t(1) << 18;
  // After the IDATs, at the chunk whose header is head: plain text chunks (tEXt, as ImageMagick
  // writes its dates there), each with its CRC, then IEND, empty and with its CRC. Text this
  // reader could not tell valid as surely as libspng (a keyword or a text of other than printable
  // ASCII, blanks where the keyword may not have them) and any other chunk give up.
  bool endsWell(const uint8_t* first) {
    uint8_t head[8];
    std::memcpy(head, first, 8);
    uint64_t at = position_;
    size_t text = 0;
    for (;;) {
      if (std::memcmp(head, "\0\0\0\0IEND", 8) == 0) {
        uint8_t crc[4];
        return source_.read(at + 8, crc) == 4 && loadBig32(crc) == 0xAE426082u;
      }
      const uint32_t length = loadBig32(head);
      if (std::memcmp(head + 4, "tEXt", 4) != 0 || length > kChunkLimit || (text += length) > kChunkCache)
        return false;
      std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size_t(length) + 4]);
      if (!data || source_.read(at + 8, {data.get(), size_t(length) + 4}) != size_t(length) + 4 ||
          loadBig32(data.get() + length) != crcOf(crcOf(0, head + 4, 4), data.get(), length) ||
          !plainText(data.get(), length))
        return false;
      at += 12 + uint64_t(length);
      if (source_.read(at, head) != 8) return false;
    }
  }
  // A keyword of 1 to 79 printable ASCII characters, no blank at either end or two in a row, its
  // zero byte, and a text of printable ASCII and line feeds.
  static bool plainText(const uint8_t* data, size_t length) {
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data, 0, length));
    if (end == nullptr) return false;
    const size_t keyword = size_t(end - data);
    if (keyword < 1 || keyword > 79 || data[0] == ' ' || data[keyword - 1] == ' ') return false;
    for (size_t i = 0; i < keyword; ++i)
      if (data[i] < 32 || data[i] > 126 || (data[i] == ' ' && data[i + 1] == ' ')) return false;
    for (size_t i = keyword + 1; i < length; ++i)
      if ((data[i] < 32 && data[i] != '\n') || data[i] > 126) return false;
    return true;
  }
  std::span<const uint8_t> fault() {
    ok_ = false;
    return {};
  }
  ByteSource& source_;
  uint64_t position_;
  uint32_t left_ = 0;
  uint32_t crc_ = 0;
  bool started_ = false, ended_ = false, ok_ = true;
  std::unique_ptr<uint8_t[]> buffer_;
};

int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

// Undoes one row's filter: in holds the row's samples as stored (C a pixel), out receives the
// pixels O bytes each (RGBA, alpha 255 when C is 3; or the index when C and O are 1), prior is
// the output row above (zeros for the first).
template <unsigned C, unsigned O>
void unfilterRow(unsigned filter, const uint8_t* in, uint8_t* out, const uint8_t* prior, unsigned width) {
  const auto alpha = [&](uint8_t* o) {
    if constexpr (C == 3) o[3] = 255;
  };
  switch (filter) {
    case 0:
      if constexpr (C == O) {
        std::memcpy(out, in, size_t(width) * C);
      } else {
        for (unsigned x = 0; x < width; ++x, in += C, out += O) {
          for (unsigned c = 0; c < C; ++c) out[c] = in[c];
          alpha(out);
        }
      }
      break;
    case 1: {
      uint8_t left[C] = {};
      for (unsigned x = 0; x < width; ++x, in += C, out += O) {
        for (unsigned c = 0; c < C; ++c) out[c] = left[c] = uint8_t(in[c] + left[c]);
        alpha(out);
      }
      break;
    }
    case 2:
      for (unsigned x = 0; x < width; ++x, in += C, out += O, prior += O) {
        for (unsigned c = 0; c < C; ++c) out[c] = uint8_t(in[c] + prior[c]);
        alpha(out);
      }
      break;
    case 3: {
      uint8_t left[C] = {};
      for (unsigned x = 0; x < width; ++x, in += C, out += O, prior += O) {
        for (unsigned c = 0; c < C; ++c)
          out[c] = left[c] = uint8_t(in[c] + ((unsigned(left[c]) + prior[c]) >> 1));
        alpha(out);
      }
      break;
    }
    default: {
      uint8_t left[C] = {}, corner[C] = {};
      for (unsigned x = 0; x < width; ++x, in += C, out += O, prior += O) {
        for (unsigned c = 0; c < C; ++c) {
          out[c] = left[c] = uint8_t(in[c] + paeth(left[c], prior[c], corner[c]));
          corner[c] = prior[c];
        }
        alpha(out);
      }
    }
  }
}

// Where the rows go: row y of the image (from the top) into memory row rows - 1 - y of out, each
// outRow bytes; the filters undone as they come.
struct RowTarget {
  unsigned channels;  // 1 (8-bit indices), 3 (RGB) or 4 (RGBA)
  uint8_t* out;
  unsigned width, rows;
  size_t outRow;
  std::unique_ptr<uint8_t[]> zeros;

  RowTarget(unsigned channels, uint8_t* out, unsigned width, unsigned rows)
      : channels(channels),
        out(out),
        width(width),
        rows(rows),
        outRow(size_t(width) * (channels == 1 ? 1 : 4)) {}
  size_t stored() const { return size_t(width) * channels + 1; }
  // False at a filter type that does not exist (or no memory for the row of zeros).
  bool put(unsigned y, const uint8_t* row) {
    const unsigned filter = row[0];
    if (filter > 4) return false;
    uint8_t* to = out + size_t(rows - 1 - y) * outRow;
    const uint8_t* prior = to + outRow;
    if (y == 0) {
      if (!zeros) zeros.reset(new (std::nothrow) uint8_t[outRow]());
      if (!zeros) return false;
      prior = zeros.get();
    }
    if (channels == 1)
      unfilterRow<1, 1>(filter, row + 1, to, prior, width);
    else if (channels == 3)
      unfilterRow<3, 4>(filter, row + 1, to, prior, width);
    else
      unfilterRow<4, 4>(filter, row + 1, to, prior, width);
    return true;
  }
};

#ifdef GFXKIT_HAVE_LIBDEFLATE
// The IDAT data gathered whole and inflated by libdeflate (faster than zlib's inflate, with its
// Adler-32 check), then the rows put one after the other.
bool readRowsWhole(ByteSource& source, uint64_t firstIdat, RowTarget& target) {
  IdatStream idat(source, firstIdat);
  Buffer data;
  for (std::span<const uint8_t> piece; !(piece = idat.next()).empty();) {
    if (data.capacity - data.size < piece.size() && !data.grow(data.size + piece.size())) return false;
    std::memcpy(data.bytes.get() + data.size, piece.data(), piece.size());
    data.size += piece.size();
  }
  if (!idat.ok()) return false;
  const size_t stored = target.stored(), total = stored * target.rows;
  std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[total]);
  if (rows) adviseLargeBuffer(rows.get(), total);
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  if (!rows || !inflater) {
    if (inflater) libdeflate_free_decompressor(inflater);
    return false;
  }
  size_t in = 0, out = 0;
  const libdeflate_result result =
      libdeflate_zlib_decompress_ex(inflater, data.bytes.get(), data.size, rows.get(), total, &in, &out);
  libdeflate_free_decompressor(inflater);
  // The stream fills the rows exactly and ends with the IDAT data.
  if (result != LIBDEFLATE_SUCCESS || in != data.size || out != total) return false;
  for (unsigned y = 0; y < target.rows; ++y)
    if (!target.put(y, rows.get() + size_t(y) * stored)) return false;
  return true;
}
#endif

// The IDAT data through zlib's inflate a piece at a time, each row put as soon as it is whole.
bool readRowsStreaming(ByteSource& source, uint64_t firstIdat, RowTarget& target) {
  const size_t stored = target.stored();
  const unsigned rows = target.rows;
  std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[stored]);
  if (!row) return false;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  IdatStream idat(source, firstIdat);
  unsigned y = 0;
  size_t filled = 0, after = 0;  // bytes of IDAT data after the end of the stream
  bool ended = false, ok = true;
  for (std::span<const uint8_t> piece; ok && !(piece = idat.next()).empty();) {
    if (ended) {
      after += piece.size();
      continue;
    }
    z.next_in = const_cast<Bytef*>(piece.data());
    z.avail_in = uInt(piece.size());
    while (ok && z.avail_in > 0 && !ended) {
      uint8_t spare;
      if (y < rows) {
        z.next_out = row.get() + filled;
        z.avail_out = uInt(stored - filled);
      } else {
        // Every row is in: the stream may only end now.
        z.next_out = &spare;
        z.avail_out = 1;
      }
      const int error = inflate(&z, Z_NO_FLUSH);
      if (error == Z_STREAM_END) {
        ended = true;
      } else if (error != Z_OK) {
        ok = false;
        break;
      }
      if (y >= rows) {
        if (z.avail_out == 0) ok = false;
        continue;
      }
      filled = stored - z.avail_out;
      if (filled == stored) {
        ok = target.put(y++, row.get());
        filled = 0;
      }
    }
    if (ended) after += z.avail_in;
  }
  inflateEnd(&z);
  return ok && idat.ok() && ended && y == rows && after == 0;
}

// The whole rows at once when the run's memory allows them besides the picture (room: the
// bytes the limits leave) and they are not many, else a row at a time.
bool readRowsDirect(ByteSource& source, uint64_t firstIdat, RowTarget& target, uint64_t room) {
#ifdef GFXKIT_HAVE_LIBDEFLATE
  // True colour: the whole rows and the file besides the picture at most a quarter of its
  // colours (with its indices, the conversion's peak stays within one and a half times the
  // colours), or kWholeRows: the memory the system gives a program is slow to come, and on a big
  // picture costs more than the quicker inflation saves.
  const uint64_t whole = uint64_t(target.stored()) * target.rows + source.size();
  const uint64_t colours = uint64_t(target.outRow) * target.rows;
  if (whole <= room && (target.channels == 1 || whole <= std::max(colours / 4, kWholeRows)))
    return readRowsWhole(source, firstIdat, target);
#else
  (void)room;
#endif
  return readRowsStreaming(source, firstIdat, target);
}

}  // namespace

bool pngAvailable() { return true; }

namespace {

// The header of the first IDAT chunk: the chunks before it were read and checked by libspng.
// 0 when the walk meets anything odd.
uint64_t firstIdat(ByteSource& source) {
  uint64_t at = 8;
  for (;;) {
    uint8_t head[8];
    if (source.read(at, head) != 8) return 0;
    if (std::memcmp(head + 4, "IDAT", 4) == 0) return at;
    const uint32_t length = loadBig32(head);
    if (length > 0x7FFFFFFFu || std::memcmp(head + 4, "IEND", 4) == 0) return 0;
    at += 12 + uint64_t(length);
  }
}

// The bytes the limits leave besides the picture's own.
uint64_t roomBeside(const DecodeLimits& limits, const Picture& picture) {
  const uint64_t held = picture.pixels.size() + picture.rgba.size();
  return limits.maxPictureBytes > held ? limits.maxPictureBytes - held : 0;
}

// The decoder; with direct, the rows of the plainest files are read by readRowsDirect, and
// handOver tells when such a file was not of its form and must be read again with direct off.
CodecResult decode(ByteSource& source, const DecodeLimits& limits, Picture& picture, bool direct,
                   bool& handOver) {
  handOver = false;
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
    if (direct && depth == 8 && ihdr.interlace_method == SPNG_INTERLACE_NONE) {
      RowTarget target(1, picture.pixels.data(), width, height);
      const uint64_t at = firstIdat(source);
      if (at != 0 && readRowsDirect(source, at, target, roomBeside(limits, picture))) return result;
      handOver = true;
      return CodecResult::fail(CodecError::DamagedPng);
    }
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
  if (direct && ihdr.bit_depth == 8 && ihdr.interlace_method == SPNG_INTERLACE_NONE &&
      (ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR || ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA)) {
    // Reads the chunks up to the first IDAT, as decoding would.
    spng_trns trns{};
    error = spng_get_trns(png.ctx, &trns);
    if (error != 0 && error != SPNG_ECHUNKAVAIL) {
      picture.dropTrueColour();
      return failure(error, in);
    }
    RowTarget target(ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR ? 3 : 4, picture.rgba.data(), width,
                     height);
    const uint64_t at = error == SPNG_ECHUNKAVAIL ? firstIdat(source) : 0;
    if (at != 0 && readRowsDirect(source, at, target, roomBeside(limits, picture))) return result;
    handOver = true;
    picture.dropTrueColour();
    return CodecResult::fail(CodecError::DamagedPng);
  }
  error = decodeRows(png.ctx, ihdr, picture.rgba.data(), size_t(width) * 4, height, SPNG_FMT_RGBA8,
                     SPNG_DECODE_TRNS);
  if (error != 0) {
    picture.dropTrueColour();
    return failure(error, in);
  }
  return result;
}

}  // namespace

CodecResult decodePng(ByteSource& source, const DecodeLimits& limits, Picture& picture) {
  bool handOver = false;
  CodecResult result = decode(source, limits, picture, true, handOver);
  if (handOver) result = decode(source, limits, picture, false, handOver);
  return result;
}

CodecResult decodePngPlain(ByteSource& source, const DecodeLimits& limits, Picture& picture) {
  bool handOver = false;
  return decode(source, limits, picture, false, handOver);
}

CodecResult decodePngOwn(ByteSource& source, const DecodeLimits& limits, Picture& picture) {
  bool handOver = false;
  return decode(source, limits, picture, true, handOver);
}

bool encodePngPlain(ByteSink& sink, const Picture& picture) {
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

namespace {

constexpr size_t kIdatChunk = size_t(1) << 20;

void writeChunk(ByteSink& sink, const char type[4], const uint8_t* data, size_t length) {
  uint8_t head[8];
  storeBig32(head, uint32_t(length));
  std::memcpy(head + 4, type, 4);
  uint32_t crc = crcOf(0, head + 4, 4);
  if (length != 0) crc = crcOf(crc, data, length);
  uint8_t tail[4];
  storeBig32(tail, crc);
  sink.write(head, sizeof head);
  if (length != 0) sink.write(data, length);
  sink.write(tail, sizeof tail);
}

// The signature, the header (8-bit indices) and the palette of 256 colours.
void writeHead(ByteSink& sink, const Picture& picture) {
  sink.write(kSignature, sizeof kSignature);
  uint8_t ihdr[13] = {};
  storeBig32(ihdr, picture.width);
  storeBig32(ihdr + 4, picture.height);
  ihdr[8] = 8;  // bits per index
  ihdr[9] = 3;  // indexed colour; compression, filter method and interlace 0
  writeChunk(sink, "IHDR", ihdr, sizeof ihdr);
  writeChunk(sink, "PLTE", picture.palette.rgb.data(), picture.palette.rgb.size());
}

// The banded coder: the rows (each after its filter byte 0, "none") are cut into bands of whole
// rows, each compressed on a thread of its own into a raw deflate stream primed with the last
// 32 KiB of the band before. Every band but the last ends on a full flush (byte-aligned, no
// final block), so that the bands laid end to end are one deflate stream; the zlib trailer
// takes the Adler-32 of the bands combined. (libdeflate, quicker, can neither be primed nor
// flushed: bands of it would each start with nothing to match, and its streams end final.)
constexpr size_t kWindow = size_t(1) << 15;

struct Band {
  unsigned firstRow = 0, rows = 0;  // image rows, counted from the top
  Buffer out;
  uint32_t adler = 1;
  uLong length = 0;  // bytes of filtered rows in the band
  bool ok = false;
};

// Runs deflate over the input until it is taken (and, with a flush, until the output is out).
bool feed(z_stream& z, const uint8_t* data, size_t length, int flush, Buffer& out) {
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = uInt(length);
  for (;;) {
    if (out.size == out.capacity && !out.grow(out.capacity + (size_t(1) << 16))) return false;
    z.next_out = out.bytes.get() + out.size;
    z.avail_out = uInt(std::min<size_t>(out.capacity - out.size, UINT32_MAX));
    const int error = deflate(&z, flush);
    out.size = size_t(z.next_out - out.bytes.get());
    if (error == Z_STREAM_END) return true;
    if (error != Z_OK && error != Z_BUF_ERROR) return false;
    if (z.avail_in == 0 && (flush == Z_NO_FLUSH || z.avail_out != 0)) return true;
  }
}

void compressBand(const Picture& picture, Band& band, bool last) {
  z_stream z{};
  if (deflateInit2(&z, kCompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const size_t rowBytes = size_t(picture.width) + 1;
  bool ok = band.out.grow(deflateBound(&z, uLong(rowBytes * band.rows)) + 64);
  static const uint8_t kFilterNone = 0;
  if (ok && band.firstRow > 0) {
    // The dictionary: the filtered rows just above the band, up to the window.
    const unsigned above = unsigned(std::min<size_t>(band.firstRow, kWindow / rowBytes + 1));
    Buffer window;
    ok = window.grow(above * rowBytes);
    for (unsigned y = band.firstRow - above; ok && y < band.firstRow; ++y) {
      window.bytes[window.size++] = kFilterNone;
      std::memcpy(&window.bytes[window.size], picture.topRow(y), picture.width);
      window.size += picture.width;
    }
    const size_t keep = std::min(window.size, kWindow);
    ok = ok && deflateSetDictionary(&z, window.bytes.get() + window.size - keep, uInt(keep)) == Z_OK;
  }
  uint32_t adler = 1;
  for (unsigned i = 0; ok && i < band.rows; ++i) {
    const uint8_t* row = picture.topRow(band.firstRow + i);
    adler = adlerOf(adler, &kFilterNone, 1);
    adler = adlerOf(adler, row, picture.width);
    ok = feed(z, &kFilterNone, 1, Z_NO_FLUSH, band.out) && feed(z, row, picture.width, Z_NO_FLUSH, band.out);
  }
  if (ok) ok = feed(z, nullptr, 0, last ? Z_FINISH : Z_FULL_FLUSH, band.out);
  deflateEnd(&z);
  band.adler = adler;
  band.length = uLong(rowBytes * band.rows);
  band.ok = ok;
}

}  // namespace

// Fails (short of memory, or no pixels) before the first byte is written.
bool encodePngBanded(ByteSink& sink, const Picture& picture, unsigned bands, unsigned threads) {
  if (picture.width == 0 || picture.height == 0) return false;
  bands = std::clamp(bands, 1u, unsigned(picture.height));
  std::vector<Band> parts;
  try {
    parts.resize(bands);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (unsigned k = 0; k < bands; ++k) {
    parts[k].firstRow = unsigned(uint64_t(picture.height) * k / bands);
    parts[k].rows = unsigned(uint64_t(picture.height) * (k + 1) / bands) - parts[k].firstRow;
  }
  // This thread and up to threads - 1 helpers take the bands in turn, the next free band each.
  runBands(bands, threads > 0 ? threads - 1 : 0,
           [&](size_t k, unsigned) { compressBand(picture, parts[k], k == bands - 1); });
  uLong adler = parts[0].adler;
  for (unsigned k = 0; k < bands; ++k) {
    if (!parts[k].ok) return false;
    if (k > 0) adler = adler32_combine(adler, parts[k].adler, z_off_t(parts[k].length));
  }

  // The zlib stream: its header (deflate, 32 KiB window, default level), the bands, the
  // trailer; cut into IDAT chunks of at most kIdatChunk bytes, written from where they lie.
  static const uint8_t kZlibHead[2] = {0x78, 0x9C};
  uint8_t trailer[4];
  storeBig32(trailer, uint32_t(adler));
  std::vector<std::span<const uint8_t> > pieces;
  try {
    pieces.reserve(parts.size() + 2);
  } catch (const std::bad_alloc&) {
    return false;
  }
  pieces.push_back(kZlibHead);
  for (const Band& b : parts) pieces.push_back({b.out.bytes.get(), b.out.size});
  pieces.push_back(trailer);
  size_t left = 0;
  for (const std::span<const uint8_t> piece : pieces) left += piece.size();
  writeHead(sink, picture);
  size_t piece = 0, at = 0;  // the next byte: pieces[piece][at]
  while (left > 0) {
    const size_t length = std::min(left, kIdatChunk);
    uint8_t head[8];
    storeBig32(head, uint32_t(length));
    std::memcpy(head + 4, "IDAT", 4);
    sink.write(head, sizeof head);
    uint32_t crc = crcOf(0, head + 4, 4);
    for (size_t n = length; n > 0;) {
      if (at == pieces[piece].size()) {
        ++piece, at = 0;
        continue;
      }
      const size_t take = std::min(n, pieces[piece].size() - at);
      const uint8_t* data = pieces[piece].data() + at;
      crc = crcOf(crc, data, take);
      sink.write(data, take);
      at += take, n -= take;
    }
    uint8_t tail[4];
    storeBig32(tail, crc);
    sink.write(tail, sizeof tail);
    left -= length;
  }
  writeChunk(sink, "IEND", nullptr, 0);
  return true;
}

#ifdef GFXKIT_HAVE_LIBDEFLATE

bool pngLibdeflate() { return true; }

namespace {
// libdeflate's level 7 writes the programs' pictures no larger than zlib's level 6 (its level 6
// writes some of them a few per cent larger) in half of zlib's time.
constexpr int kLibdeflateLevel = 7;
}  // namespace

bool encodePngWhole(ByteSink& sink, const Picture& picture) {
  if (picture.width == 0 || picture.height == 0) return false;
  const size_t rowBytes = size_t(picture.width) + 1, total = rowBytes * picture.height;
  std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[total]);
  libdeflate_compressor* compressor = rows ? libdeflate_alloc_compressor(kLibdeflateLevel) : nullptr;
  if (!compressor) return false;
  for (unsigned y = 0; y < picture.height; ++y) {
    uint8_t* row = rows.get() + size_t(y) * rowBytes;
    row[0] = 0;  // filter "none"
    std::memcpy(row + 1, picture.topRow(y), picture.width);
  }
  const size_t bound = libdeflate_zlib_compress_bound(compressor, total);
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[bound]);
  const size_t length = out ? libdeflate_zlib_compress(compressor, rows.get(), total, out.get(), bound) : 0;
  libdeflate_free_compressor(compressor);
  if (length == 0) return false;
  writeHead(sink, picture);
  for (size_t at = 0; at < length; at += kIdatChunk)
    writeChunk(sink, "IDAT", out.get() + at, std::min(kIdatChunk, length - at));
  writeChunk(sink, "IEND", nullptr, 0);
  return true;
}

#else

bool pngLibdeflate() { return false; }
bool encodePngWhole(ByteSink&, const Picture&) { return false; }

#endif

bool encodePng(ByteSink& sink, const Picture& picture) {
  // Big pictures are compressed in bands, one on each processor; small pictures gain nothing
  // from a thread, and are compressed at once (by zlib, through libspng, in a build without
  // libdeflate, which pays for threads at smaller pictures).
  const size_t pixels = size_t(picture.width) * picture.height;
  const unsigned bands = unsigned(std::min<size_t>({pixels / kBandPixels, processorCount(), kMostBands}));
  // Each coder writes nothing when it fails (short of memory): the next one tries then.
  if (pixels >= (pngLibdeflate() ? kBandedPixels : kBandedPixelsWithZlib) && bands > 1 &&
      encodePngBanded(sink, picture, bands, bands))
    return true;
  return encodePngWhole(sink, picture) || encodePngPlain(sink, picture);
}

#endif

}  // namespace gfxkit

// The PNG coders against each other: the banded coder (rows compressed in bands on threads,
// joined into one stream) and the plain one (libspng) write pictures that read back to the same
// indices and palette, and the banded stream is a well-formed zlib stream in checksummed chunks.
#include <gtest/gtest.h>

// Only in a build with the PNG library (and zlib, which these tests call on their own).
#ifdef GFXKIT_HAVE_PNG
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfxkit/byteio.h"
#include "gfxkit/pictures/png.h"
#include "lib/core/bytes.h"
#include "lib/pictures/tiers.h"
#include "support/testkit.h"

namespace {

uint32_t load32be(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The chunks of a PNG, each checked against its CRC: the IDAT data joined, and the chunk types
// in order (runs of IDAT as one).
struct Chunks {
  std::vector<std::string> types;
  std::vector<uint8_t> idat;
  std::vector<uint8_t> plte;
  uint32_t width = 0, height = 0;
  uint8_t depth = 0, colourType = 0, interlace = 0;
};

::testing::AssertionResult parseChunks(const std::vector<uint8_t>& png, Chunks& out) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0)
    return ::testing::AssertionFailure() << "no signature";
  size_t at = 8;
  while (at < png.size()) {
    if (png.size() - at < 12) return ::testing::AssertionFailure() << "chunk cut at " << at;
    const uint32_t length = load32be(&png[at]);
    if (png.size() - at - 12 < length) return ::testing::AssertionFailure() << "chunk longer than file";
    const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
    const uLong crc = crc32(0L, &png[at + 4], uInt(length + 4));
    if (crc != load32be(&png[at + 8 + length])) return ::testing::AssertionFailure() << "bad CRC of " << type;
    const uint8_t* data = &png[at + 8];
    if (type == "IHDR") {
      if (length != 13) return ::testing::AssertionFailure() << "IHDR of " << length;
      out.width = load32be(data), out.height = load32be(data + 4);
      out.depth = data[8], out.colourType = data[9], out.interlace = data[12];
    }
    if (type == "PLTE") out.plte.assign(data, data + length);
    if (type == "IDAT") out.idat.insert(out.idat.end(), data, data + length);
    if (out.types.empty() || type != "IDAT" || out.types.back() != "IDAT") out.types.push_back(type);
    at += 12 + length;
  }
  return ::testing::AssertionSuccess();
}

// The filtered rows the picture should give: filter byte 0, then the row, top row first.
std::vector<uint8_t> filteredRows(const gfxkit::Picture& p) {
  std::vector<uint8_t> rows;
  for (unsigned y = 0; y < p.height; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), p.topRow(y), p.topRow(y) + p.width);
  }
  return rows;
}

gfxkit::Picture randomPicture(unsigned w, unsigned h, unsigned kind, std::mt19937& rng) {
  gfxkit::Picture p;
  p.width = uint16_t(w);
  p.height = uint16_t(h);
  EXPECT_TRUE(p.allocate());
  for (auto& c : p.palette.rgb) c = uint8_t(rng());
  unsigned run = 0;
  uint8_t value = 0;
  for (uint8_t& px : p.pixels) {
    switch (kind) {
      case 0:  // noise: nothing to find
        px = uint8_t(rng());
        break;
      case 1:  // runs of random lengths and values
        if (run == 0) run = 1 + rng() % 300, value = uint8_t(rng());
        --run;
        px = value;
        break;
      case 2:  // one colour
        px = 7;
        break;
      default:  // a few colours, repeating at a long distance
        px = uint8_t((&px - p.pixels.data()) % 40000 < 20000 ? rng() % 4 : (&px - p.pixels.data()) % 97);
    }
  }
  return p;
}

gfxkit::Picture decoded(const std::vector<uint8_t>& png) {
  gfxkit::SpanSource source(png);
  gfxkit::Picture p;
  const gfxkit::CodecResult result = gfxkit::decodePng(source, gfxkit::DecodeLimits{}, p);
  EXPECT_TRUE(result.ok());
  return p;
}

TEST(PngCoders, BandedAndPlainCodersWriteTheSamePicture) {
  std::mt19937 rng(20261225);
  struct Size {
    unsigned w, h;
  };
  // clang-format off
  const Size sizes[] = {{1, 1}, {1, 2}, {2, 1}, {1, 1000}, {1000, 1}, {3, 7}, {17, 300}, {333, 97},
                        {1000, 40}, {40, 1000}, {641, 479}, {1000, 1000}};
  // clang-format on
  // Band and thread counts: one band (the final block alone), more bands than threads, more
  // bands than rows, and rows shorter or longer than the 32 KiB window the bands carry over.
  const unsigned bandCounts[] = {1, 2, 3, 8, 2000};
  const unsigned threadCounts[] = {1, 2, 5};
  for (const Size& s : sizes) {
    for (unsigned kind = 0; kind < 4; ++kind) {
      const gfxkit::Picture p = randomPicture(s.w, s.h, kind, rng);
      SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) + ", kind " + std::to_string(kind));
      gfxkit::VectorSink plainSink;
      ASSERT_TRUE(gfxkit::encodePngPlain(plainSink, p));
      const gfxkit::Picture plain = decoded(plainSink.take());
      ASSERT_EQ(plain.pixels, p.pixels);
      ASSERT_EQ(plain.palette, p.palette);
      const std::vector<uint8_t> rows = filteredRows(p);
      for (unsigned bands : bandCounts) {
        for (unsigned threads : threadCounts) {
          SCOPED_TRACE(std::to_string(bands) + " bands on " + std::to_string(threads) + " threads");
          gfxkit::VectorSink sink;
          ASSERT_TRUE(gfxkit::encodePngBanded(sink, p, bands, threads));
          const std::vector<uint8_t> png = sink.take();
          Chunks chunks;
          ASSERT_TRUE(parseChunks(png, chunks));
          EXPECT_EQ(chunks.types, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
          EXPECT_EQ(chunks.width, s.w);
          EXPECT_EQ(chunks.height, s.h);
          EXPECT_EQ(chunks.depth, 8);
          EXPECT_EQ(chunks.colourType, 3);
          EXPECT_EQ(chunks.interlace, 0);
          EXPECT_EQ(chunks.plte, std::vector<uint8_t>(p.palette.rgb.begin(), p.palette.rgb.end()));
          // zlib's own inflate checks the stream and its Adler-32 and gives the filtered rows.
          std::vector<uint8_t> inflated(rows.size() + 1);
          uLongf length = uLongf(inflated.size());
          ASSERT_EQ(uncompress(inflated.data(), &length, chunks.idat.data(), uLong(chunks.idat.size())),
                    Z_OK);
          inflated.resize(length);
          EXPECT_EQ(inflated, rows);
          const gfxkit::Picture banded = decoded(png);
          EXPECT_EQ(banded.width, plain.width);
          EXPECT_EQ(banded.height, plain.height);
          EXPECT_EQ(banded.pixels, plain.pixels);
          EXPECT_EQ(banded.palette, plain.palette);
        }
      }
    }
  }
}

// encodePng takes the banded coder for big pictures: a file of several bands that reads back
// whole, barely larger than the plain coder's.
TEST(PngCoders, BigPicturesAreWrittenInBandsOfTheSameSize) {
  std::mt19937 rng(7);
  const gfxkit::Picture p = randomPicture(1500, 700, 3, rng);
  gfxkit::VectorSink sink, plainSink;
  ASSERT_TRUE(gfxkit::encodePng(sink, p));
  ASSERT_TRUE(gfxkit::encodePngPlain(plainSink, p));
  const std::vector<uint8_t> png = sink.take(), plain = plainSink.take();
  EXPECT_NE(png, plain);  // not the libspng coder's bytes
  EXPECT_LT(png.size(), plain.size() + plain.size() / 100);
  const gfxkit::Picture back = decoded(png);
  EXPECT_EQ(back.pixels, p.pixels);
  EXPECT_EQ(back.palette, p.palette);
}

// The coder that compresses the rows at once with libdeflate: one zlib stream in IDAT chunks of
// at most a MiB (a picture of noise takes several), the filtered rows inside; encodePng takes it
// for pictures too small for bands.
TEST(PngCoders, WholeCoderWritesTheSamePicture) {
  if (!gfxkit::pngLibdeflate()) GTEST_SKIP() << "built without libdeflate";
  std::mt19937 rng(2027);
  struct Size {
    unsigned w, h;
  };
  const Size sizes[] = {{1, 1}, {1, 1000}, {1000, 1}, {3, 7}, {64, 64}, {320, 200}, {333, 97}, {1100, 1000}};
  for (const Size& s : sizes) {
    for (unsigned kind = 0; kind < 4; ++kind) {
      SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) + ", kind " + std::to_string(kind));
      const gfxkit::Picture p = randomPicture(s.w, s.h, kind, rng);
      gfxkit::VectorSink sink;
      ASSERT_TRUE(gfxkit::encodePngWhole(sink, p));
      const std::vector<uint8_t> png = sink.take();
      Chunks chunks;
      ASSERT_TRUE(parseChunks(png, chunks));
      EXPECT_EQ(chunks.types, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
      EXPECT_EQ(chunks.width, s.w);
      EXPECT_EQ(chunks.height, s.h);
      EXPECT_EQ(chunks.depth, 8);
      EXPECT_EQ(chunks.colourType, 3);
      EXPECT_EQ(chunks.plte, std::vector<uint8_t>(p.palette.rgb.begin(), p.palette.rgb.end()));
      // The IDAT chunks: every one a MiB but the last.
      size_t idats = 0, at = 8;
      while (at < png.size()) {
        const uint32_t length = load32be(&png[at]);
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) {
          ++idats;
          if (at + 12 + length < png.size() && std::memcmp(&png[at + 16 + length], "IDAT", 4) == 0) {
            EXPECT_EQ(length, 1u << 20);
          }
        }
        at += 12 + length;
      }
      EXPECT_EQ(idats, chunks.idat.size() / (1u << 20) + (chunks.idat.size() % (1u << 20) != 0));
      const std::vector<uint8_t> rows = filteredRows(p);
      std::vector<uint8_t> inflated(rows.size() + 1);
      uLongf length = uLongf(inflated.size());
      ASSERT_EQ(uncompress(inflated.data(), &length, chunks.idat.data(), uLong(chunks.idat.size())), Z_OK);
      inflated.resize(length);
      EXPECT_EQ(inflated, rows);
      const gfxkit::Picture back = decoded(png);
      EXPECT_EQ(back.pixels, p.pixels);
      EXPECT_EQ(back.palette, p.palette);
      if (uint64_t(s.w) * s.h < (uint64_t(1) << 18)) {
        gfxkit::VectorSink chosen;
        ASSERT_TRUE(gfxkit::encodePng(chosen, p));
        EXPECT_EQ(chosen.take(), png);
      }
    }
  }
}

// A PNG made here: 8-bit indices (channels 1), RGB (3) or RGBA (4), every row under a filter
// picked at random, the stream cut into IDAT chunks of random sizes (some empty), with extra
// chunks where asked.
struct TrueColourFile {
  unsigned width, height, channels;
  std::vector<uint8_t> samples;  // top row first, channels a pixel
  std::vector<uint8_t> bytes;
};

void putChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  for (int k = 3; k >= 0; --k) png.push_back(uint8_t(data.size() >> (8 * k)));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, &png[start], uInt(png.size() - start));
  for (int k = 3; k >= 0; --k) png.push_back(uint8_t(crc >> (8 * k)));
}

int paethOf(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

enum Extra { kNone, kTextBefore, kTextAfter, kTrns, kInterlaced, kStreamBeyondRows, kRowsBeyondStream };

TrueColourFile trueColourFile(unsigned w, unsigned h, unsigned channels, std::mt19937& rng,
                              Extra extra = kNone) {
  TrueColourFile f{w, h, channels, {}, {}};
  f.samples.resize(size_t(w) * h * channels);
  // Smooth colours with some noise, so that every filter has something to predict, and every
  // third row all noise (ties between the Paeth predictors).
  for (size_t i = 0; i < f.samples.size(); ++i) {
    const size_t pixel = i / channels, x = pixel % w, y = pixel / w;
    f.samples[i] = y % 3 == 2 ? uint8_t(rng() % 8)
                              : uint8_t((x * (3 + i % channels) + y * 5) / 4 + (rng() % 8 == 0 ? rng() : 0));
  }
  const size_t stride = size_t(w) * channels;
  std::vector<uint8_t> filtered;
  for (unsigned y = 0; y < h; ++y) {
    const unsigned filter = rng() % 5;
    filtered.push_back(uint8_t(filter));
    const uint8_t* row = &f.samples[y * stride];
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= channels ? row[i - channels] : 0, b = y > 0 ? row[i - stride] : 0;
      const int c = i >= channels && y > 0 ? row[i - stride - channels] : 0;
      const int predicted = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? paethOf(a, b, c)
                                          : 0;
      filtered.push_back(uint8_t(row[i] - predicted));
    }
  }
  if (extra == kStreamBeyondRows) filtered.insert(filtered.end(), {0, 1, 2, 3});
  if (extra == kRowsBeyondStream) filtered.resize(filtered.size() - 1);
  std::vector<uint8_t> stream(compressBound(uLong(filtered.size())));
  uLongf length = uLongf(stream.size());
  EXPECT_EQ(compress2(stream.data(), &length, filtered.data(), uLong(filtered.size()), int(rng() % 10)),
            Z_OK);
  stream.resize(length);

  f.bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr(13, 0);
  for (int k = 0; k < 4; ++k) ihdr[k] = uint8_t(w >> (24 - 8 * k)), ihdr[4 + k] = uint8_t(h >> (24 - 8 * k));
  ihdr[8] = 8;
  ihdr[9] = channels == 1 ? 3 : channels == 3 ? 2 : 6;
  ihdr[12] = extra == kInterlaced ? 1 : 0;
  putChunk(f.bytes, "IHDR", ihdr);
  const std::vector<uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
  if (extra == kTextBefore) putChunk(f.bytes, "tEXt", text);
  if (channels == 1) {
    // A palette of fewer colours than the indices may reach.
    std::vector<uint8_t> plte(3 * (1 + rng() % 256));
    for (uint8_t& c : plte) c = uint8_t(rng());
    putChunk(f.bytes, "PLTE", plte);
  }
  if (extra == kTrns)
    putChunk(f.bytes, "tRNS",
             channels == 1 ? std::vector<uint8_t>{0, 9} : std::vector<uint8_t>{0, 1, 0, 2, 0, 3});
  for (size_t at = 0; at < stream.size();) {
    const size_t n = std::min<size_t>(stream.size() - at, rng() % 4 == 0 ? 0 : 1 + rng() % 5000);
    putChunk(f.bytes, "IDAT", std::vector<uint8_t>(stream.begin() + at, stream.begin() + at + n));
    at += n;
  }
  if (extra == kTextAfter) putChunk(f.bytes, "tEXt", text);
  putChunk(f.bytes, "IEND", {});
  return f;
}

struct Decoded {
  gfxkit::CodecResult result;
  gfxkit::Picture picture;
};

Decoded decodeWith(bool plain, const std::vector<uint8_t>& bytes, const gfxkit::DecodeLimits& limits = {}) {
  gfxkit::SpanSource source(bytes);
  Decoded d;
  d.result = plain ? gfxkit::decodePngPlain(source, limits, d.picture)
                   : gfxkit::decodePng(source, limits, d.picture);
  return d;
}

// Limits that leave no room besides the picture: the rows are then read a row at a time rather
// than all at once.
gfxkit::DecodeLimits tightLimits(const std::vector<uint8_t>& bytes) {
  const Decoded d = decodeWith(true, bytes);
  return {d.picture.pixels.size() + d.picture.rgba.size(), UINT64_MAX};
}

// The decoders agree: the same outcome, and the same picture when the file reads; with room for
// the rows at once and without.
void expectSameDecoding(const std::vector<uint8_t>& bytes, const std::string& what) {
  for (const gfxkit::DecodeLimits& limits : {gfxkit::DecodeLimits{}, tightLimits(bytes)}) {
    const Decoded fast = decodeWith(false, bytes, limits), plain = decodeWith(true, bytes, limits);
    const std::string how = what + (limits.maxPictureBytes == UINT64_MAX ? "" : ", a row at a time");
    EXPECT_EQ(fast.result.error, plain.result.error) << how;
    EXPECT_EQ(fast.result.needed, plain.result.needed) << how;
    EXPECT_EQ(fast.picture.trueColour, plain.picture.trueColour) << how;
    EXPECT_EQ(fast.picture.width, plain.picture.width) << how;
    EXPECT_EQ(fast.picture.height, plain.picture.height) << how;
    EXPECT_TRUE(fast.picture.rgba == plain.picture.rgba) << how;
    EXPECT_TRUE(fast.picture.pixels == plain.picture.pixels) << how;
    EXPECT_EQ(fast.picture.palette, plain.picture.palette) << how;
  }
}

// The indices a palette file should read to: bottom row first.
std::vector<uint8_t> expectedIndices(const TrueColourFile& f) {
  std::vector<uint8_t> indices;
  for (unsigned y = f.height; y-- > 0;)
    indices.insert(indices.end(), f.samples.begin() + size_t(y) * f.width,
                   f.samples.begin() + size_t(y + 1) * f.width);
  return indices;
}

// The RGBA rows a file should read to: bottom row first, alpha 255 where the file has none.
std::vector<uint8_t> expectedRgba(const TrueColourFile& f) {
  std::vector<uint8_t> rgba;
  for (unsigned y = f.height; y-- > 0;)
    for (unsigned x = 0; x < f.width; ++x) {
      const uint8_t* s = &f.samples[(size_t(y) * f.width + x) * f.channels];
      rgba.insert(rgba.end(), {s[0], s[1], s[2], f.channels == 4 ? s[3] : uint8_t(255)});
    }
  return rgba;
}

TEST(PngReaders, EightBitRowsReadAsLibspngReadsThem) {
  std::mt19937 rng(1995);
  struct Size {
    unsigned w, h;
  };
  const Size sizes[] = {{1, 1}, {2, 1}, {1, 3}, {1000, 2}, {3, 1000}, {97, 61}, {640, 200}, {1000, 1000}};
  for (const Size& s : sizes) {
    for (unsigned channels : {1u, 3u, 4u}) {
      const std::string what =
          std::to_string(s.w) + " x " + std::to_string(s.h) + " x " + std::to_string(channels);
      const TrueColourFile f = trueColourFile(s.w, s.h, channels, rng);
      for (const gfxkit::DecodeLimits& limits : {gfxkit::DecodeLimits{}, tightLimits(f.bytes)}) {
        const Decoded fast = decodeWith(false, f.bytes, limits);
        ASSERT_TRUE(fast.result.ok()) << what;
        EXPECT_EQ(fast.picture.trueColour, channels != 1) << what;
        if (channels == 1) {
          EXPECT_TRUE(fast.picture.pixels == expectedIndices(f)) << what;
        } else {
          EXPECT_TRUE(fast.picture.rgba == expectedRgba(f)) << what;
        }
      }
      expectSameDecoding(f.bytes, what);
    }
  }
  // Files of other forms than the one read directly, and files that break it.
  // clang-format off
  const struct {
    Extra extra;
    const char* what;
    bool reads;
  } forms[] = {
      {kTextBefore, "a chunk before the rows", true},
      {kTextAfter, "a chunk after the rows", true},
      {kTrns, "tRNS", true},
      {kInterlaced, "interlace flag on rows stored plain", false},
      {kStreamBeyondRows, "more data than rows", false},
      {kRowsBeyondStream, "a stream short of the rows", false},
  };
  // clang-format on
  for (const auto& form : forms) {
    for (unsigned channels : {1u, 3u, 4u}) {
      if (form.extra == kTrns && channels == 4) continue;
      const TrueColourFile f = trueColourFile(50, 40, channels, rng, form.extra);
      const std::string what = std::string(form.what) + ", " + std::to_string(channels) + " channels";
      if (form.reads) {
        EXPECT_TRUE(decodeWith(false, f.bytes).result.ok()) << what;
      }
      expectSameDecoding(f.bytes, what);
    }
  }
}

// Chunks after the rows: plain text (ImageMagick writes its dates there) is read on the own
// path; text it cannot tell valid as surely as libspng, other chunks and a wrong CRC go to
// libspng, which reads them as ever.
TEST(PngReaders, TextAfterTheRowsTakesTheOwnPath) {
  std::mt19937 rng(8);
  const auto text = [](std::string keyword, std::string words) {
    std::vector<uint8_t> data(keyword.begin(), keyword.end());
    data.push_back(0);
    data.insert(data.end(), words.begin(), words.end());
    return data;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::vector<uint8_t>>> chunks;
    bool own;
    bool badCrc = false;
  };
  const Case cases[] = {
      {"ImageMagick's dates",
       {{"tEXt", text("date:create", "2027-01-04T11:39:33+00:00")},
        {"tEXt", text("date:modify", "2027-01-04T11:39:33+00:00")}},
       true},
      {"lines of text", {{"tEXt", text("Comment", "two\nlines")}}, true},
      {"an empty text", {{"tEXt", text("Title", "")}}, true},
      {"two blanks in the keyword", {{"tEXt", text("Com  ment", "x")}}, false},
      {"a blank ending the keyword", {{"tEXt", text("Comment ", "x")}}, false},
      {"an empty keyword", {{"tEXt", text("", "x")}}, false},
      {"a keyword of 80 characters", {{"tEXt", text(std::string(80, 'k'), "x")}}, false},
      {"a Latin-1 letter", {{"tEXt", text("Comment", "caf\xe9")}}, false},
      {"no zero byte", {{"tEXt", {'C', 'o', 'm'}}}, false},
      {"a compressed text", {{"zTXt", text("Comment", std::string(1, '\0') + "x")}}, false},
      {"a time", {{"tIME", {7, 227, 1, 4, 11, 39, 33}}}, false},
      {"a wrong CRC", {{"tEXt", text("Comment", "x")}}, false, true},
  };
  for (unsigned channels : {1u, 3u, 4u}) {
    const TrueColourFile f = trueColourFile(60, 20, channels, rng);
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + ", " + std::to_string(channels) + " channels";
      std::vector<uint8_t> bytes(f.bytes.begin(), f.bytes.end() - 12);  // without IEND
      for (const auto& [type, data] : c.chunks) putChunk(bytes, type, data);
      if (c.badCrc) bytes.back() ^= 1;
      putChunk(bytes, "IEND", {});
      gfxkit::SpanSource source(bytes);
      gfxkit::Picture own;
      const gfxkit::CodecResult result = gfxkit::decodePngOwn(source, {}, own);
      EXPECT_EQ(result.ok(), c.own) << what;
      if (c.own) {
        if (channels == 1) {
          EXPECT_TRUE(own.pixels == expectedIndices(f)) << what;
        } else {
          EXPECT_TRUE(own.rgba == expectedRgba(f)) << what;
        }
      }
      expectSameDecoding(bytes, what);
    }
  }
}

// Damaged files: every cut, and bytes changed all over (with the chunk's CRC left wrong or made
// right again), give what libspng gives: the same error, or the same colours.
TEST(PngReaders, DamagedEightBitFilesFailAsInLibspng) {
  std::mt19937 rng(42);
  for (unsigned channels : {1u, 3u, 4u}) {
    const TrueColourFile f = trueColourFile(40, 30, channels, rng);
    const std::vector<uint8_t>& good = f.bytes;
    for (size_t cut = 0; cut < good.size(); cut += 1 + cut / 64)
      expectSameDecoding(std::vector<uint8_t>(good.begin(), good.begin() + cut),
                         "cut at " + std::to_string(cut));
    for (int round = 0; round < 400; ++round) {
      std::vector<uint8_t> bad = good;
      const size_t at = 8 + rng() % (bad.size() - 8);
      bad[at] ^= uint8_t(1 + rng() % 255);
      const bool fixCrc = round % 2 == 1;
      if (fixCrc) {
        // The chunk holding the changed byte gets its CRC made right.
        size_t chunk = 8;
        while (chunk + 12 + load32be(&good[chunk]) <= at) chunk += 12 + load32be(&good[chunk]);
        const uint32_t length = load32be(&good[chunk]);
        if (at >= chunk + 8 && at < chunk + 8 + length) {
          const uLong crc = crc32(0L, &bad[chunk + 4], uInt(length + 4));
          for (int k = 0; k < 4; ++k) bad[chunk + 8 + length + k] = uint8_t(crc >> (24 - 8 * k));
        }
      }
      expectSameDecoding(bad, "byte " + std::to_string(at) + (fixCrc ? ", CRC made right" : ""));
    }
  }
}

}  // namespace

#endif  // GFXKIT_HAVE_PNG

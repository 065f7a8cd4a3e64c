// The PNG coders against each other: the banded coder (rows compressed in bands on threads,
// joined into one stream) and the plain one (libspng) write pictures that read back to the same
// indices and palette, and the banded stream is a well-formed zlib stream in checksummed chunks.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/byteio.h"
#include "common/bytes.h"
#include "common/png.h"
#include "support/testkit.h"

namespace {

uint32_t big32(const uint8_t* p) {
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
    const uint32_t length = big32(&png[at]);
    if (png.size() - at - 12 < length) return ::testing::AssertionFailure() << "chunk longer than file";
    const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
    const uLong crc = crc32(0L, &png[at + 4], uInt(length + 4));
    if (crc != big32(&png[at + 8 + length])) return ::testing::AssertionFailure() << "bad CRC of " << type;
    const uint8_t* data = &png[at + 8];
    if (type == "IHDR") {
      if (length != 13) return ::testing::AssertionFailure() << "IHDR of " << length;
      out.width = big32(data), out.height = big32(data + 4);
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
std::vector<uint8_t> filteredRows(const gfx::Picture& p) {
  std::vector<uint8_t> rows;
  for (unsigned y = 0; y < p.height; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), p.topRow(y), p.topRow(y) + p.width);
  }
  return rows;
}

gfx::Picture randomPicture(unsigned w, unsigned h, unsigned kind, std::mt19937& rng) {
  gfx::Picture p;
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

gfx::Picture decoded(const std::vector<uint8_t>& png) {
  gfx::SpanSource source(png);
  gfx::Picture p;
  const gfx::CodecResult result = gfx::decodePng(source, gfx::DecodeLimits{}, p);
  EXPECT_TRUE(result.ok());
  return p;
}

TEST(PngCoders, BandedAndPlainCodersWriteTheSamePicture) {
  if (!gfx::pngAvailable()) GTEST_SKIP() << "built without libspng";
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
      const gfx::Picture p = randomPicture(s.w, s.h, kind, rng);
      SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) + ", kind " + std::to_string(kind));
      gfx::VectorSink plainSink;
      ASSERT_TRUE(gfx::encodePngPlain(plainSink, p));
      const gfx::Picture plain = decoded(plainSink.take());
      ASSERT_EQ(plain.pixels, p.pixels);
      ASSERT_EQ(plain.palette, p.palette);
      const std::vector<uint8_t> rows = filteredRows(p);
      for (unsigned bands : bandCounts) {
        for (unsigned threads : threadCounts) {
          SCOPED_TRACE(std::to_string(bands) + " bands on " + std::to_string(threads) + " threads");
          gfx::VectorSink sink;
          ASSERT_TRUE(gfx::encodePngBanded(sink, p, bands, threads));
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
          const gfx::Picture banded = decoded(png);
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
  if (!gfx::pngAvailable()) GTEST_SKIP() << "built without libspng";
  std::mt19937 rng(7);
  const gfx::Picture p = randomPicture(1500, 700, 3, rng);
  gfx::VectorSink sink, plainSink;
  ASSERT_TRUE(gfx::encodePng(sink, p));
  ASSERT_TRUE(gfx::encodePngPlain(plainSink, p));
  const std::vector<uint8_t> png = sink.take(), plain = plainSink.take();
  EXPECT_NE(png, plain);  // not the libspng coder's bytes
  EXPECT_LT(png.size(), plain.size() + plain.size() / 100);
  const gfx::Picture back = decoded(png);
  EXPECT_EQ(back.pixels, p.pixels);
  EXPECT_EQ(back.palette, p.palette);
}

}  // namespace

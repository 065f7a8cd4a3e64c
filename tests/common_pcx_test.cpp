#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gfxkit/pictures/pcx.h"
#include "lib/core/bytes.h"
#include "lib/pictures/tiers.h"
#include "support/testkit.h"

namespace {

using Row = std::vector<uint8_t>;

Row encode(const Row& row) {
  Row out(2 * row.size() + 1);
  out.resize(gfxkit::encodePcxRow(row.data(), row.size(), out.data()));
  return out;
}

Row repeat(size_t n, uint8_t v) { return Row(n, v); }
Row operator+(Row a, const Row& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(CommonPcx, EncodeRow) {
  struct Case {
    const char* what;
    Row row, coded;
  };
  const Case cases[] = {
      {"example", {5, 5, 5, 7, 200}, {0xC3, 5, 7, 0xC1, 200}},
      {"63", repeat(63, 9), {0xFF, 9}},
      {"64", repeat(64, 9), {0xFF, 9, 0xC1, 9}},
      {"126", repeat(126, 9), {0xFF, 9, 0xFF, 9}},
      {"127", repeat(127, 0xC5), {0xFF, 0xC5, 0xFF, 0xC5, 0xC1, 0xC5}},
      {"one C0", {0xC0}, {0xC1, 0xC0}},
      {"two C0", {0xC0, 0xC0}, {0xC2, 0xC0}},
      {"pair", {7, 7}, {0xC2, 7}},
      {"singles", {1, 2, 0xBF, 0xFF, 3}, {1, 2, 0xBF, 0xC1, 0xFF, 3}},
      {"empty", {}, {}},
      {"runs do not merge", {4, 4, 5, 5, 4}, {0xC2, 4, 0xC2, 5, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(encode(c.row), c.coded) << c.what;
  // The worst case stays within 2 x n.
  Row worst;
  for (unsigned i = 0; i < 300; ++i) worst.push_back(uint8_t(0xC0 + (i & 1)));
  EXPECT_EQ(encode(worst).size(), 600u);
}

// A PCX file: header fields as given, coded data as given, then the palette trailer.
struct PcxLayout {
  uint8_t manufacturer = 10, version = 5, bits = 8, planes = 1;
  uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0, bytesPerLine = 0;
  uint8_t marker = 12;
};

std::vector<uint8_t> pcxFixture(const PcxLayout& s, const Row& data, const gfxkit::Palette& palette) {
  testkit::Bytes b;
  b.u8(s.manufacturer).u8(s.version).u8(1).u8(s.bits).u16(s.xmin).u16(s.ymin).u16(s.xmax).u16(s.ymax);
  b.zeros(53).u8(s.planes).u16(s.bytesPerLine).zeros(60);
  b.raw(data).u8(s.marker).raw(Row(palette.rgb.begin(), palette.rgb.end()));
  return b.v;
}

struct Reader : testkit::Reader {
  Reader() : testkit::Reader("PIC.PCX") {}
};

gfxkit::Palette rampPalette() {
  gfxkit::Palette p;
  for (unsigned i = 0; i < 768; ++i) p.rgb[i] = uint8_t(i * 5 + 1);
  return p;
}

TEST(CommonPcx, WriterBytes) {
  gfxkit::Picture p =
      testkit::makePicture(3, 2, [](unsigned x, unsigned y) { return y == 0 ? 0xD0 : 4 + (x > 0); });
  testkit::Bytes expected;
  expected.u8(10).u8(5).u8(1).u8(8).u16(0).u16(0).u16(2).u16(1).u16(320).u16(200).zeros(48);
  expected.u8(0x13).u8(1).u16(3).u16(1).u16(300).u16(300).zeros(54);
  expected.u8(0xC3).u8(0xD0);     // top row first
  expected.u8(4).u8(0xC2).u8(5);  // then the bottom row
  expected.u8(12).raw(Row(p.palette.rgb.begin(), p.palette.rgb.end()));
  EXPECT_EQ(testkit::pcxBytes(p), expected.v);
}

TEST(CommonPcx, RoundTrip) {
  for (unsigned w : {1u, 2u, 5u, 64u, 127u, 320u}) {
    const gfxkit::Picture p = testkit::makePicture(w, 7, [](unsigned x, unsigned y) {
      return y % 3 == 0 ? 0xC0 + (x / 9) % 64 : (x / 4 + y * 13) % 256;
    });
    Reader r;
    ASSERT_EQ(r.read(testkit::pcxBytes(p)), gfxkit::kOk) << w;
    EXPECT_EQ(r.picture.width, p.width);
    EXPECT_EQ(r.picture.height, p.height);
    EXPECT_EQ(r.picture.palette, p.palette);
    EXPECT_EQ(r.picture.pixels, p.pixels) << w;
    EXPECT_EQ(r.console(), "");
  }
}

TEST(CommonPcx, EmptyPicturesRoundTrip) {
  for (const auto& [w, h] : {std::pair{0u, 3u}, std::pair{3u, 0u}, std::pair{0u, 0u}}) {
    const gfxkit::Picture p = testkit::makePicture(w, h, [](unsigned, unsigned) { return 1; });
    Reader r;
    ASSERT_EQ(r.read(testkit::pcxBytes(p)), gfxkit::kOk) << w << 'x' << h;
    EXPECT_EQ(r.picture.width, w);
    EXPECT_EQ(r.picture.height, h);
    EXPECT_TRUE(r.picture.pixels.empty());
    EXPECT_EQ(r.console(), "");
  }
}

TEST(CommonPcx, SixBitPaletteOddWidthAndOrigin) {
  gfxkit::Palette six;
  six.rgb[0] = 63, six.rgb[1] = 32, six.rgb[2] = 0, six.rgb[3] = 64;
  PcxLayout s{.xmin = 10, .ymin = 20, .xmax = 12, .ymax = 21, .bytesPerLine = 4, .marker = 10};
  // Width 3 with 4 bytes per line: the fourth decoded byte of each row is dropped.
  Reader r;
  ASSERT_EQ(r.read(pcxFixture(s, {1, 2, 3, 0xC1, 0xEE, 4, 0xC3, 5}, six)), gfxkit::kOk);
  EXPECT_EQ(r.console(), "");
  ASSERT_EQ(r.picture.width, 3);
  ASSERT_EQ(r.picture.height, 2);
  EXPECT_EQ(r.picture.pixels, (Row{4, 5, 5, 1, 2, 3}));  // bottom row first in memory
  EXPECT_EQ(r.picture.palette.rgb[0], 252);
  EXPECT_EQ(r.picture.palette.rgb[1], 128);
  EXPECT_EQ(r.picture.palette.rgb[2], 0);
  EXPECT_EQ(r.picture.palette.rgb[3], 0);  // 64 x 4 kept to 8 bits
}

TEST(CommonPcx, RunCrossingTheLineEndWarnsOnceAndTheNextLineDecodes) {
  PcxLayout s{.xmax = 3, .ymax = 2, .bytesPerLine = 4};
  Reader r;
  const Row data{1, 2, 0xC3, 7, /* next row */ 8, 0xC3, 9, /* last row */ 0xC4, 6};
  ASSERT_EQ(r.read(pcxFixture(s, data, rampPalette())), gfxkit::kOk);
  EXPECT_EQ(r.console(), "Warning, bad data in file PIC.PCX\n");
  EXPECT_EQ(r.picture.pixels, (Row{6, 6, 6, 6, 8, 9, 9, 9, 1, 2, 7, 7}));
  EXPECT_EQ(r.picture.palette, rampPalette());
}

TEST(CommonPcx, AFileEndingBeforeItsRowsIsAReadFault) {
  // Three rows of 800: the first is coded in full, the second finds only the palette trailer
  // (a marker and 768 bytes below 0xC0, decoded as pixels) and then the end of the file; the
  // third has no data at all. Missing pixel data is a read fault; what was there is decoded.
  gfxkit::Palette fives;
  fives.rgb.fill(5);
  PcxLayout s{.xmax = 799, .ymax = 2, .bytesPerLine = 800};
  Row first;
  for (int i = 0; i < 12; ++i) first = first + Row{0xFF, 3};
  first = first + Row{0xC0 + 44, 3};
  Reader r;
  const std::vector<uint8_t> file = pcxFixture(s, first, fives);
  ASSERT_EQ(r.read(file), gfxkit::kFail);
  EXPECT_EQ(r.console(), "Error: Read fault file: PIC.PCX\n");
  gfxkit::SpanSource source(file);
  gfxkit::Picture picture;
  EXPECT_EQ(gfxkit::decodePcx(source, {}, picture).error, gfxkit::CodecError::ReadFault);
  const Row expected = repeat(800, 0) + (Row{12} + repeat(768, 5) + repeat(31, 0)) + repeat(800, 3);
  EXPECT_EQ(picture.pixels, expected);
}

TEST(CommonPcx, Errors) {
  const gfxkit::Palette pal = rampPalette();
  const PcxLayout good{.xmax = 1, .ymax = 0, .bytesPerLine = 2};
  auto pcxWith = [&](auto change) {
    PcxLayout s = good;
    change(s);
    return pcxFixture(s, {1, 2}, pal);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string console;
  };
  const std::string version = "Error: Only PCX version 5 is supported file: PIC.PCX\n";
  const std::string colours = "Error: Not a 256 color PCX file: PIC.PCX\n";
  const std::string palette = "Error: Cannot locate palette file: PIC.PCX\n";
  const std::vector<uint8_t> headerOnly = pcxWith([](PcxLayout&) {});
  const Case cases[] = {
      {"version 3", pcxWith([](PcxLayout& s) { s.version = 3; }), version},
      {"manufacturer", pcxWith([](PcxLayout& s) { s.manufacturer = 9; }), version},
      {"empty", {}, version},
      {"4 bits", pcxWith([](PcxLayout& s) { s.bits = 4; }), colours},
      {"3 planes", pcxWith([](PcxLayout& s) { s.planes = 3; }), colours},
      {"marker 0", pcxWith([](PcxLayout& s) { s.marker = 0; }), palette},
      {"marker 11", pcxWith([](PcxLayout& s) { s.marker = 11; }), palette},
      {"header only", Row(headerOnly.begin(), headerOnly.begin() + 128), palette},
  };
  for (const Case& c : cases) {
    Reader r;
    EXPECT_EQ(r.read(c.bytes), gfxkit::kFail) << c.what;
    EXPECT_EQ(r.console(), c.console) << c.what;
  }

  Reader low;
  low.ctx.pictureLimit = 63999;
  EXPECT_EQ(low.read(pcxFixture(PcxLayout{.xmax = 319, .ymax = 199, .bytesPerLine = 320}, {}, pal)),
            gfxkit::kFail);
  EXPECT_EQ(low.console(), "Error: Low memory: 62 Kb needed file: PIC.PCX\n");
}

TEST(CommonPcx, TruncatedAndFlippedFilesNeverCrash) {
  const gfxkit::Picture p =
      testkit::makePicture(9, 4, [](unsigned x, unsigned y) { return x < 4 ? 0xC7 : x * y; });
  const std::vector<uint8_t> good = testkit::pcxBytes(p);
  auto check = [](const std::vector<uint8_t>& bytes, size_t at) {
    Reader r;
    const gfxkit::Status s = r.read(bytes);
    const std::string text = r.console();
    if (s == gfxkit::kOk) {
      EXPECT_EQ(text.find("Error"), std::string::npos) << at;
      EXPECT_EQ(r.picture.pixels.size(), size_t(r.picture.width) * r.picture.height) << at;
    } else {
      EXPECT_EQ(text.rfind("Error: ", 0), 0u) << at;
    }
  };
  for (size_t n = 0; n < good.size(); n += 7) check(Row(good.begin(), good.begin() + long(n)), n);
  for (size_t i = 0; i < 200; ++i) {
    std::vector<uint8_t> bad = good;
    bad[i] ^= 0x5A;
    check(bad, i);
  }
}

// The coding rule one byte at a time, as the format describes it.
Row plainEncode(const Row& row) {
  Row out;
  for (size_t i = 0; i < row.size();) {
    size_t k = 1;
    while (i + k < row.size() && row[i + k] == row[i]) ++k;
    if (k == 1 && row[i] < 0xC0) {
      out.push_back(row[i]);
    } else {
      // A run in pieces of at most 63; every piece is coded, a last piece of 1 too.
      for (size_t left = k; left > 0; left -= std::min<size_t>(left, 63)) {
        out.push_back(uint8_t(0xC0 + std::min<size_t>(left, 63)));
        out.push_back(row[i]);
      }
    }
    i += k;
  }
  return out;
}

// Rows of every kind the coder meets: noise with escapes, gradients, runs of every length.
Row randomRow(std::mt19937& rng, size_t n, bool runsOnly = false) {
  Row row;
  while (row.size() < n) {
    const unsigned kind = runsOnly ? 0 : rng() % 4, len = 1 + rng() % 90;
    const uint8_t v = uint8_t(rng());
    for (unsigned k = 0; k < len; ++k) {
      if (kind == 0) row.push_back(v);                          // run
      if (kind == 1) row.push_back(uint8_t(v + k));             // gradient
      if (kind == 2) row.push_back(uint8_t(rng()));             // noise
      if (kind == 3) row.push_back(uint8_t(0xC0 | rng() % 2));  // escapes and pairs
    }
  }
  row.resize(n);
  return row;
}

TEST(CommonPcx, RandomRowsCodeAsTheByteRule) {
  std::mt19937 rng(1995);
  // Every length up to 20, then sparser: the coder's 16-byte steps end at every place.
  for (size_t n = 0; n < 600; n += 1 + n / 20) {
    for (int round = 0; round < 4; ++round) {
      const Row row = randomRow(rng, n);
      const Row coded = encode(row);
      ASSERT_EQ(coded, plainEncode(row)) << "length " << n;
    }
  }
}

// Rows of short runs, as a fractal reduced to a palette has them: mostly singles and runs of 2
// to 4, now and then a longer one, with values from a few colours half of which are 0xC0 and
// above, so that equal neighbours and escapes meet anywhere.
Row shortRunRow(std::mt19937& rng, size_t n) {
  static const uint8_t colours[] = {0x00, 0x3F, 0x7F, 0xBF, 0xC0, 0xC1, 0xE7, 0xFF};
  Row row;
  while (row.size() < n) {
    const unsigned pick = rng() % 16;
    const size_t len = pick < 8 ? 1 : pick < 14 ? 2 + pick % 3 : 5 + rng() % 30;
    const uint8_t v = colours[rng() % 8];
    row.insert(row.end(), len, v);
  }
  row.resize(n);
  return row;
}

// Every coder this machine runs, the one encodePcxRow takes and the others.
Row encodeWith(gfxkit::PcxRowCoder coder, const Row& row) {
  Row out(2 * row.size() + 1);
  out.resize(gfxkit::encodePcxRowWith(coder, row.data(), row.size(), out.data()));
  return out;
}

TEST(CommonPcx, ShortRunRowsCodeAsTheByteRule) {
  std::mt19937 rng(2027);
  for (size_t n = 1; n <= 1000; ++n) {
    const Row row = shortRunRow(rng, n);
    const Row expected = plainEncode(row);
    ASSERT_EQ(encode(row), expected) << "length " << n;
    for (const gfxkit::PcxRowCoder coder : gfxkit::pcxRowCoders())
      ASSERT_EQ(encodeWith(coder, row), expected) << "coder " << int(coder) << ", length " << n;
  }
}

// One run among singles, of every length from 2 to 70 (shorter and longer than the coders'
// steps of 16 and 32 bytes, across one, two or more of them), at every place from 0 to 68 (the
// run starts on, before and after a step's edge), with the row ending right after it, a byte
// after it, a step after it or far after it; its value below or above 0xC0, the singles around
// it too.
TEST(CommonPcx, OneRunAnywhereCodesAsTheByteRule) {
  for (const uint8_t v : {uint8_t(0x21), uint8_t(0xC0), uint8_t(0xFF)}) {
    for (size_t at = 0; at <= 68; ++at) {
      for (size_t len = 2; len <= 70; ++len) {
        for (const size_t after : {0u, 1u, 16u, 17u, 32u, 33u, 100u}) {
          Row row;
          for (size_t j = 0; j < at + len + after; ++j) row.push_back(uint8_t(0xB8 + j % 2 * 0x10 + j % 5));
          std::fill(row.begin() + long(at), row.begin() + long(at + len), v);
          const Row expected = plainEncode(row);
          ASSERT_EQ(encode(row), expected)
              << "value " << int(v) << ", run of " << len << " at " << at << ", " << after << " after";
          for (const gfxkit::PcxRowCoder coder : gfxkit::pcxRowCoders())
            ASSERT_EQ(encodeWith(coder, row), expected)
                << "coder " << int(coder) << ", value " << int(v) << ", run of " << len << " at " << at
                << ", " << after << " after";
        }
      }
    }
  }
}

// A picture whose coded rows fill the writer's buffer several times: the rows go out whole,
// top row first, with nothing lost or doubled where one transfer ends and the next begins.
TEST(CommonPcx, BigPicturesAreWrittenRowAfterRow) {
  std::mt19937 rng(7);
  const unsigned w = 1601, h = 2000;
  std::vector<Row> rows;  // top row first
  for (unsigned t = 0; t < h; ++t) rows.push_back(randomRow(rng, w));
  const gfxkit::Picture p = testkit::makePicture(w, h, [&](unsigned x, unsigned y) { return rows[y][x]; });
  Row expected;
  for (const Row& row : rows) {
    const Row coded = plainEncode(row);
    expected.insert(expected.end(), coded.begin(), coded.end());
  }
  ASSERT_GT(expected.size(), size_t(2) << 20);
  const Row file = testkit::pcxBytes(p);
  ASSERT_EQ(file.size(), 128 + expected.size() + 769);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 128));
  EXPECT_EQ(file[128 + expected.size()], 12);
}

// The decoding rule one byte at a time over the bytes after the header, the trailer included:
// a run may overshoot the line (the rest is dropped, with a warning), and a file ending early
// leaves the rest of the picture 0.
struct PlainDecoded {
  Row pixels;  // memory order, bottom row first
  unsigned warnings = 0;
  bool cut = false;  // the data ended before the rows: a read fault
};

PlainDecoded plainDecode(const Row& data, size_t width, size_t height, size_t bytesPerLine) {
  std::vector<Row> rows(height, Row(width, 0));
  PlainDecoded d;
  size_t pos = 0;
  for (size_t t = 0; t < height; ++t) {
    Row line;
    while (line.size() < bytesPerLine && pos < data.size()) {
      const uint8_t v = data[pos++];
      if (v < 0xC0) {
        line.push_back(v);
      } else {
        const uint8_t value = pos < data.size() ? data[pos++] : 0;
        line.insert(line.end(), v - 0xC0u, value);
      }
    }
    const size_t count = line.size();
    line.resize(std::max({count, width, bytesPerLine}), 0);
    std::copy(line.begin(), line.begin() + long(std::min(width, bytesPerLine)), rows[t].begin());
    if (count < bytesPerLine) {
      d.cut = true;
      break;
    }
    if (count > bytesPerLine) ++d.warnings;
  }
  for (size_t t = height; t-- > 0;) d.pixels.insert(d.pixels.end(), rows[t].begin(), rows[t].end());
  return d;
}

const char* decoderName(gfxkit::PcxLineDecoder decoder) {
  switch (decoder) {
    case gfxkit::PcxLineDecoder::Portable:
      return "portable";
    case gfxkit::PcxLineDecoder::Ssse3:
      return "SSSE3";
    case gfxkit::PcxLineDecoder::Avx512:
      return "AVX-512";
    default:
      return "best";
  }
}

// Every line decoder this machine runs (the one decodePcx takes and the others) decodes the file
// as the byte rule does: the same pixels and the same count of bad lines.
void expectEveryDecoderAsTheByteRule(const std::vector<uint8_t>& file, size_t width, size_t height,
                                     size_t bytesPerLine, size_t blockSize = gfxkit::PcxOptions{}.blockSize) {
  const PlainDecoded expected = plainDecode(Row(file.begin() + 128, file.end()), width, height, bytesPerLine);
  std::vector<gfxkit::PcxLineDecoder> decoders = gfxkit::pcxLineDecoders();
  decoders.push_back(gfxkit::PcxLineDecoder::Best);
  for (const gfxkit::PcxLineDecoder decoder : decoders) {
    SCOPED_TRACE(decoderName(decoder));
    gfxkit::SpanSource source(file);
    gfxkit::Picture picture;
    const gfxkit::CodecResult result =
        gfxkit::decodePcx(source, {}, picture, {.blockSize = blockSize, .decoder = decoder});
    ASSERT_EQ(result.error, expected.cut ? gfxkit::CodecError::ReadFault : gfxkit::CodecError::None);
    ASSERT_EQ(picture.pixels.size(), expected.pixels.size());
    if (picture.pixels != expected.pixels) {
      size_t at = 0;
      while (picture.pixels[at] == expected.pixels[at]) ++at;
      ADD_FAILURE() << "first wrong pixel: row " << height - 1 - at / width << " from the top, column "
                    << at % width << ": " << int(picture.pixels[at]) << " for " << int(expected.pixels[at]);
    }
    EXPECT_EQ(result.warnings, expected.warnings);
  }
}

// Big pictures of lines coded as a PCX coder codes them decode as the byte rule, with lines
// longer than the rows, the file cut inside the lines, and a run over a line's end.
TEST(CommonPcx, BigPicturesDecodeAsTheByteRule) {
  std::mt19937 rng(77);
  struct Case {
    uint16_t width, height, bytesPerLine;
    bool flat;
  };
  for (const Case& c :
       {Case{1200, 900, 1200, false}, Case{1001, 1100, 1002, false}, Case{4000, 300, 4000, true},
        Case{3, 40000, 4, false}, Case{1500, 1000, 1500, true}}) {
    Row data;
    for (size_t t = 0; t < c.height; ++t) {
      const Row coded = plainEncode(randomRow(rng, c.bytesPerLine, c.flat));
      data.insert(data.end(), coded.begin(), coded.end());
    }
    const PcxLayout s{
        .xmax = uint16_t(c.width - 1), .ymax = uint16_t(c.height - 1), .bytesPerLine = c.bytesPerLine};
    Row crossing = data;
    crossing.insert(crossing.begin() + long(crossing.size() / 2), {0xFF, 0x11});
    struct Variant {
      const char* what;
      Row coded;
    };
    for (const Variant& v : {Variant{"whole", data}, Variant{"cut", Row(data.begin(), data.end() - 1001)},
                             Variant{"run over a line's end", crossing}}) {
      SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + v.what);
      // A palette of dark colours (bytes below 0xC0): after a cut, the decoder reads it as
      // pixels, one a byte, as it goes on with the lines.
      gfxkit::Palette dark;
      for (unsigned i = 0; i < 768; ++i) dark.rgb[i] = uint8_t(i % 0xC0);
      const std::vector<uint8_t> file = pcxFixture(s, v.coded, dark);
      const PlainDecoded expected =
          plainDecode(Row(file.begin() + 128, file.end()), c.width, c.height, c.bytesPerLine);
      gfxkit::SpanSource source(file);
      gfxkit::Picture picture;
      const gfxkit::CodecResult result = gfxkit::decodePcx(source, {}, picture);
      ASSERT_EQ(result.error, expected.cut ? gfxkit::CodecError::ReadFault : gfxkit::CodecError::None);
      EXPECT_TRUE(picture.pixels == expected.pixels);
      EXPECT_EQ(result.warnings, expected.warnings);
    }
  }
}

TEST(CommonPcx, RandomCodeStreamsDecodeAsTheByteRule) {
  std::mt19937 rng(1995);
  struct Case {
    uint16_t width, height, bytesPerLine;
    bool cut;           // the file ends inside the pixel data
    bool flat = false;  // runs only: many lines to a read of 64 bytes
  };
  // Wide enough for several read blocks; lines shorter than, equal to and longer than the width.
  const Case cases[] = {{3000, 60, 3000, false},     {3000, 60, 3000, true}, {1001, 150, 1002, false},
                        {700, 100, 690, false},      {97, 400, 97, true},    {5, 2000, 5, false},
                        {300, 500, 300, false, true}};
  for (const Case& c : cases) {
    Row data;
    for (size_t t = 0; t < c.height; ++t) {
      Row coded = plainEncode(randomRow(rng, c.bytesPerLine, c.flat));
      // Damage one line in four: a run that overshoots the line, a zero-length run, a code at
      // the line's end whose value opens the next line.
      if (rng() % 4 == 0 && !coded.empty()) {
        const size_t at = rng() % coded.size();
        const Row damage[] = {{0xFF, 0x7E}, {0xC0, 0x33}, {0xC5}};
        const Row& d = damage[rng() % 3];
        coded.insert(coded.begin() + long(at), d.begin(), d.end());
      }
      data.insert(data.end(), coded.begin(), coded.end());
    }
    if (c.cut) data.resize(data.size() * 2 / 3);
    const PcxLayout s{
        .xmax = uint16_t(c.width - 1), .ymax = uint16_t(c.height - 1), .bytesPerLine = c.bytesPerLine};
    const std::vector<uint8_t> file = pcxFixture(s, data, rampPalette());
    const PlainDecoded expected =
        plainDecode(Row(file.begin() + 128, file.end()), c.width, c.height, c.bytesPerLine);
    Reader r;
    ASSERT_EQ(r.read(file), expected.cut ? gfxkit::kFail : gfxkit::kOk) << c.width;
    ASSERT_EQ(r.picture.pixels.size(), expected.pixels.size()) << c.width;
    EXPECT_TRUE(r.picture.pixels == expected.pixels) << c.width << " x " << c.height;
    const std::string warning = "Warning, bad data in file PIC.PCX\n";
    size_t warnings = 0;
    for (size_t at = r.console().find(warning); at != std::string::npos;
         at = r.console().find(warning, at + 1))
      ++warnings;
    EXPECT_EQ(warnings, expected.warnings) << c.width << " x " << c.height;
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    expectEveryDecoderAsTheByteRule(file, c.width, c.height, c.bytesPerLine);
  }
}

// The decoder takes its coded bytes a block at a time; runs, literals and line ends that fall on
// either side of a block's edge decode as the byte rule says, whatever the block size.
TEST(CommonPcx, BlockEdgesAnywhereDecodeAsTheByteRule) {
  std::mt19937 rng(2026);
  struct Case {
    uint16_t width, height, bytesPerLine;
    bool flat;
  };
  const Case cases[] = {{131, 40, 132, false}, {64, 30, 64, true}, {17, 90, 16, false}};
  for (const Case& c : cases) {
    Row data;
    for (size_t t = 0; t < c.height; ++t) {
      Row coded = plainEncode(randomRow(rng, c.bytesPerLine, c.flat));
      if (rng() % 5 == 0) coded.insert(coded.end(), {0xC3, 0x41});  // a run past the line's end
      data.insert(data.end(), coded.begin(), coded.end());
    }
    const PcxLayout s{
        .xmax = uint16_t(c.width - 1), .ymax = uint16_t(c.height - 1), .bytesPerLine = c.bytesPerLine};
    const std::vector<uint8_t> file = pcxFixture(s, data, rampPalette());
    const PlainDecoded expected =
        plainDecode(Row(file.begin() + 128, file.end()), c.width, c.height, c.bytesPerLine);
    for (size_t blockSize : {1, 2, 3, 63, 64, 65, 127, 129, 1000}) {
      SCOPED_TRACE(std::to_string(c.width) + " wide, blocks of " + std::to_string(blockSize));
      gfxkit::SpanSource source(file);
      gfxkit::Picture picture;
      const gfxkit::CodecResult result = gfxkit::decodePcx(source, {}, picture, {.blockSize = blockSize});
      ASSERT_EQ(result.error, expected.cut ? gfxkit::CodecError::ReadFault : gfxkit::CodecError::None);
      EXPECT_TRUE(picture.pixels == expected.pixels);
      EXPECT_EQ(result.warnings, expected.warnings);
    }
    for (size_t blockSize : {129, 130, 131, 200, 1000}) {
      SCOPED_TRACE(std::to_string(c.width) + " wide, blocks of " + std::to_string(blockSize));
      expectEveryDecoderAsTheByteRule(file, c.width, c.height, c.bytesPerLine, blockSize);
    }
  }
}

// Lines of short runs, of lengths from 1 to 1,000 and a few longer ones (whose steps of 64 bytes
// lie far from the line's end), coded by the byte rule and read back: the decoder's steps meet
// runs of 2 to 4 and escapes anywhere, line ends inside a step and steps that end a line exactly.
TEST(CommonPcx, ShortRunLinesDecodeAsTheByteRule) {
  std::mt19937 rng(31);
  std::vector<uint16_t> widths;
  for (uint16_t width = 1; width <= 1000; width += width < 80 ? 1 : 37) widths.push_back(width);
  widths.insert(widths.end(), {2048, 4095, 4096});
  for (const uint16_t width : widths) {
    const uint16_t height = uint16_t(1 + 12000 / width);
    Row data;
    for (size_t t = 0; t < height; ++t) {
      const Row coded = plainEncode(shortRunRow(rng, width));
      data.insert(data.end(), coded.begin(), coded.end());
    }
    const PcxLayout s{.xmax = uint16_t(width - 1), .ymax = uint16_t(height - 1), .bytesPerLine = width};
    const std::vector<uint8_t> file = pcxFixture(s, data, rampPalette());
    const PlainDecoded expected = plainDecode(Row(file.begin() + 128, file.end()), width, height, width);
    Reader r;
    ASSERT_EQ(r.read(file), gfxkit::kOk) << width;
    EXPECT_EQ(r.console(), "") << width;
    ASSERT_TRUE(r.picture.pixels == expected.pixels) << width;
    SCOPED_TRACE(std::to_string(width) + " wide");
    expectEveryDecoderAsTheByteRule(file, width, height, width);
  }
}

// Coded bytes of random items of every shape, most of them short: literals, escapes of any value
// and runs of 0 to 63 of any value (runs of one and runs of values below 0xC0 too, which the
// coder never writes), about `pixels` pixels in all.
Row randomCodes(std::mt19937& rng, size_t pixels) {
  Row out;
  for (size_t made = 0; made < pixels;) {
    const unsigned pick = rng() % 16;
    if (pick < 7) {
      out.push_back(uint8_t(rng() % 0xC0));
      ++made;
      continue;
    }
    const size_t n = pick < 10 ? 1 : pick < 14 ? rng() % 5 : rng() % 64;
    out.push_back(uint8_t(0xC0 + n));
    out.push_back(uint8_t(rng() % 2 ? 0xC0 + rng() % 64 : rng()));
    made += n;
  }
  return out;
}

// One run of every count from 0 to 63, its value below 0xC0, 0xC0 or 0xFF, coded at every place
// from 0 to 140 of a line's coded bytes (so on either side of each edge of the decoders' steps of
// 16, 32 and 64 bytes, as a step's first, second or last byte), after literals and escapes and
// before items of every shape; the lines are short enough (100) for the run to reach or cross
// the line's end, or long enough (200) for it to lie inside.
TEST(CommonPcx, OneRunAnywhereDecodesAsTheByteRule) {
  std::mt19937 rng(64);
  for (const uint16_t width : {uint16_t(100), uint16_t(200)}) {
    for (const uint8_t v : {uint8_t(0x21), uint8_t(0xC0), uint8_t(0xFF)}) {
      for (unsigned n = 0; n <= 63; ++n) {
        const unsigned height = 141;
        Row data;
        for (unsigned t = 0; t < height; ++t) {
          Row line;
          while (line.size() < t) {
            if (line.size() + 1 < t && rng() % 4 == 0) {
              line.insert(line.end(), {0xC1, uint8_t(0xC0 + rng() % 64)});
            } else {
              line.push_back(uint8_t(rng() % 0xC0));
            }
          }
          size_t pixels = 0;
          for (size_t j = 0; j < line.size(); ++j, ++pixels)
            if (line[j] >= 0xC0) ++j;
          line.insert(line.end(), {uint8_t(0xC0 + n), v});
          pixels += n;
          // The rest of the line in items of every shape, ending on the line's end or past it.
          while (pixels < width) {
            const Row item = randomCodes(rng, 1);
            line.insert(line.end(), item.begin(), item.end());
            pixels += item.size() == 1 ? 1 : item[0] - 0xC0u;
          }
          data.insert(data.end(), line.begin(), line.end());
        }
        const PcxLayout s{.xmax = uint16_t(width - 1), .ymax = uint16_t(height - 1), .bytesPerLine = width};
        SCOPED_TRACE("width " + std::to_string(width) + ", run of " + std::to_string(n) + " of " +
                     std::to_string(v));
        expectEveryDecoderAsTheByteRule(pcxFixture(s, data, rampPalette()), width, height, width);
      }
    }
  }
}

// Streams of random items of every shape over lines of many lengths, narrower and wider than the
// picture, whole or cut anywhere (the file then ends inside the rows, maybe between a code and its
// value), in blocks that end anywhere too.
TEST(CommonPcx, RandomItemStreamsDecodeAsTheByteRule) {
  std::mt19937 rng(1963);
  for (unsigned round = 0; round < 300; ++round) {
    const uint16_t width = uint16_t(1 + rng() % (round % 3 == 0 ? 40 : 700));
    const uint16_t bytesPerLine = uint16_t(round % 5 == 0 ? width + rng() % 3 : width);
    const uint16_t height = uint16_t(1 + rng() % 40);
    Row data = randomCodes(rng, size_t(bytesPerLine) * height);
    if (round % 2 == 1) data.resize(rng() % (data.size() + 1));
    const PcxLayout s{
        .xmax = uint16_t(width - 1), .ymax = uint16_t(height - 1), .bytesPerLine = bytesPerLine};
    const std::vector<uint8_t> file = pcxFixture(s, data, rampPalette());
    const size_t blockSize = round % 4 == 0 ? 130 + rng() % 200 : gfxkit::PcxOptions{}.blockSize;
    SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(width) + " x " +
                 std::to_string(height) + ", lines of " + std::to_string(bytesPerLine));
    expectEveryDecoderAsTheByteRule(file, width, height, bytesPerLine, blockSize);
  }
}

std::string pythonWithPil() {
  for (const char* py : {"python3", "/usr/bin/python3"}) {
    const std::string cmd = std::string(py) + " -c 'import PIL' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return py;
  }
  return {};
}

TEST(CommonPcx, PillowFile) {
  const std::string python = pythonWithPil();
  if (python.empty()) GTEST_SKIP() << "needs python3 with PIL";
  testkit::TempDir dir;
  testkit::writeText(dir / "make.py",
                     "from PIL import Image\n"
                     "im = Image.new('P', (7, 5))\n"
                     "im.putpalette([v % 256 for i in range(256) for v in (i, 3 * i, 7 * i)])\n"
                     "im.putdata([(x * 40 + y * 3) % 256 for y in range(5) for x in range(7)])\n"
                     "im.save('pillow.pcx')\n");
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && " + python + " make.py").c_str()), 0);
  const std::vector<uint8_t> bytes = testkit::readFile(dir / "pillow.pcx");
  ASSERT_GT(bytes.size(), 128u);
  EXPECT_EQ(gfxkit::load16(bytes.data() + 66), 8);  // Pillow rounds the line up to an even length
  Reader r;
  ASSERT_EQ(r.read(bytes), gfxkit::kOk);
  EXPECT_EQ(r.console(), "");
  ASSERT_EQ(r.picture.width, 7);
  ASSERT_EQ(r.picture.height, 5);
  for (unsigned y = 0; y < 5; ++y)
    for (unsigned x = 0; x < 7; ++x)
      EXPECT_EQ(r.picture.topRow(y)[x], (x * 40 + y * 3) % 256) << x << ',' << y;
  for (unsigned i = 0; i < 256; ++i) {
    EXPECT_EQ(r.picture.palette.entry(i)[0], i % 256);
    EXPECT_EQ(r.picture.palette.entry(i)[1], (3 * i) % 256);
    EXPECT_EQ(r.picture.palette.entry(i)[2], (7 * i) % 256);
  }
}

}  // namespace
